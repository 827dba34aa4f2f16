// machin-pi's page: an 80x25 terminal widget (xterm.js), the program's module
// in it, and what a system does for the program: the keys it has not read
// yet, its writes, the break key, the clock (in the module's imports) and its
// end, shown here with its status and a key to start it again.
//
// The module is the one with the engine's vector lanes where the browser has
// WebAssembly SIMD, else the scalar one. Served from a folder, the page loads
// the module's loader beside it; the page of a single file holds both
// loaders, each with its module inside.
(function () {
  'use strict';

  const CtrlC = 3;
  const Enter = '\r';

  // The smallest module that uses a SIMD128 instruction: i8x16.splat and
  // i8x16.popcnt of a constant.
  const simdProbe = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253,
    15, 253, 98, 11,
  ]);
  const hasSimd = typeof WebAssembly === 'object' && WebAssembly.validate(simdProbe);
  const module = hasSimd
    ? { name: 'simd', loader: 'machin-pi.js', factory: 'MachinPi' }
    : { name: 'scalar', loader: 'machin-pi-scalar.js', factory: 'MachinPiScalar' };

  const terminal = new Terminal({ cols: 80, rows: 25, convertEol: true, scrollback: 1000 });
  terminal.open(document.getElementById('screen'));
  const end = document.getElementById('end');
  const encoder = new TextEncoder();

  let keys = []; // what the keys sent and the program has not read, a Uint8Array a key or paste
  let breakSeen = false; // Ctrl-C came: the program acts on it at its next statement's end or wait
  let waiter = null; // the program's wait for keys, woken by a key, a Ctrl-C or the time-out
  let waitTimer = 0;
  let running = false;

  // The program goes on after the widget's handler that woke it has returned.
  function wake() {
    if (!waiter) return;
    const done = waiter;
    waiter = null;
    clearTimeout(waitTimer);
    queueMicrotask(done);
  }

  // What the program's module asks of the page (web/imports.js).
  const page = {
    // The bytes of the first key or paste not yet read, at most `size` of them, or null.
    takeKeys(size) {
      if (breakSeen || keys.length === 0) return null;
      const first = keys[0];
      if (first.length <= size) return keys.shift();
      keys[0] = first.subarray(size);
      return first.subarray(0, size);
    },
    // Calls done once a key or a Ctrl-C comes, or after timeoutMs (-1: no limit).
    waitForKeys(timeoutMs, done) {
      waiter = done;
      if (timeoutMs >= 0) waitTimer = setTimeout(wake, timeoutMs);
    },
    breakNoted() {
      return breakSeen;
    },
    dropKeys() {
      keys = [];
    },
    write(bytes) {
      terminal.write(bytes);
    },
    end(status) {
      running = false;
      keys = [];
      // The last writes first, then the end below the screen.
      terminal.write('', () => showEnd(status));
    },
  };

  function showEnd(status) {
    end.textContent = `machin-pi ended with exit status ${status}. Press Enter to start it again. `;
    const again = document.createElement('button');
    again.textContent = 'Start again';
    again.addEventListener('click', start);
    end.appendChild(again);
    end.dataset.status = String(status);
    terminal.focus();
  }

  function selectedText() {
    if (terminal.hasSelection()) return terminal.getSelection();
    const selection = window.getSelection();
    return selection ? selection.toString() : '';
  }

  // Where the clipboard's own interface is refused (a page not served over
  // a secure connection), the browser's copy command on a hidden text area.
  function copy(text) {
    const byCommand = () => {
      const area = document.createElement('textarea');
      area.value = text;
      area.style.position = 'fixed';
      area.style.opacity = '0';
      document.body.appendChild(area);
      area.select();
      document.execCommand('copy');
      area.remove();
      terminal.focus();
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).catch(byCommand);
    } else {
      byCommand();
    }
  }

  // With text selected, Ctrl-C copies it and sends no key.
  terminal.attachCustomKeyEventHandler((event) => {
    const ctrlC =
      event.type === 'keydown' && event.ctrlKey && !event.altKey && !event.metaKey &&
      (event.key === 'c' || event.key === 'C');
    if (!ctrlC) return true;
    const text = selectedText();
    if (text === '') return true;
    copy(text);
    return false;
  });

  terminal.onData((data) => {
    if (!running) {
      if (data === Enter && end.dataset.status !== undefined) start();
      return;
    }
    const bytes = encoder.encode(data);
    if (bytes.includes(CtrlC)) {
      breakSeen = true;
      keys = [];
    } else {
      keys.push(bytes);
    }
    wake();
  });

  function loadModule(then) {
    if (window[module.factory]) return then();
    const script = document.createElement('script');
    script.src = module.loader;
    script.onload = then;
    script.onerror = () => {
      end.textContent = `The program's module (${module.loader}) could not be loaded.`;
    };
    document.body.appendChild(script);
  }

  // Every start a new instance of the module, on a clean screen.
  function start() {
    keys = [];
    breakSeen = false;
    waiter = null;
    clearTimeout(waitTimer);
    delete end.dataset.status;
    end.textContent = '';
    terminal.reset();
    terminal.focus();
    running = true;
    window[module.factory]({ page });
  }

  // For the page's tests: the widget and the module the page chose.
  window.machinPi = { terminal, module: module.name };

  loadModule(start);
})();
