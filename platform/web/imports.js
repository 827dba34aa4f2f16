// The imports of platform/web/web_terminal.cpp, linked into the module's loader
// (em++ --js-library). Each hands its work to the page's script, given to the
// module as Module.page (page.js says what each of its functions does).
// The waits suspend the program through Asyncify until the page wakes it.
mergeInto(LibraryManager.library, {
  machin_read: function (into, size, timeoutMs) {
    var page = Module['page'];
    var take = function () {
      var bytes = page.takeKeys(size);
      if (!bytes) return 0;
      HEAPU8.set(bytes, into);
      return bytes.length;
    };
    // Woken, the program calls this again to take the count (Rewinding).
    if (Asyncify.state === Asyncify.State.Normal) {
      var count = take();
      if (count > 0 || page.breakNoted() || timeoutMs === 0) return count;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      page.waitForKeys(timeoutMs, function () {
        wakeUp(take());
      });
    });
  },
  machin_break_noted: function () {
    return Module['page'].breakNoted() ? 1 : 0;
  },
  machin_drop_input: function () {
    Module['page'].dropKeys();
  },
  machin_write: function (bytes, size) {
    Module['page'].write(HEAPU8.subarray(bytes, bytes + size));
  },
  machin_read_clock: function (fields) {
    var now = new Date();
    HEAP32[fields >> 2] = now.getHours();
    HEAP32[(fields >> 2) + 1] = now.getMinutes();
    HEAP32[(fields >> 2) + 2] = now.getSeconds();
    HEAP32[(fields >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },
  machin_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].yieldToPage(wakeUp);
    });
  },
  // The program's end: shown on the page; the program is never woken again.
  machin_end: function (status) {
    return Asyncify.handleSleep(function () {
      Module['page'].end(status);
    });
  },
});
