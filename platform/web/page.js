// machin-pi's page: an 80x25 terminal widget (xterm.js), the program's module
// in it, and what a system does for the program: the keys it has not read
// yet, its writes, the break key, the clock (in the module's imports) and its
// end, shown here with its status and a key to start it again.
//
// The module is the one with the engine's vector lanes where the browser has
// WebAssembly SIMD, else the scalar one. It is compiled once, and every start
// makes a new instance of it: a start again fetches nothing. Served from a
// folder, the page loads the module's loader and code beside it, and a
// service worker keeps the folder for when the network is gone; the page of
// a single file holds both loaders and both modules' code.
//
// The page's own thread runs the program: the widget draws once a frame what
// the program wrote meanwhile, and a long pass lets the page run by a message
// to itself, which a hidden tab does not hold back as it holds its timers.
(function () {
  'use strict';

  const CtrlC = 3;
  const Enter = '\r';
  const HideCursor = '\x1b[?25l';
  const ShowCursor = '\x1b[?25h'; // the widget's reset leaves its cursor as it was
  const LargestFont = 15; // px: the widget's own size, where the window has room
  const SmallestFont = 4;
  const ViewMargin = 4; // px kept between the cursor's row and the window's edge

  const statusLine = document.getElementById('status');
  const consoleBox = document.getElementById('console');
  const screenBox = document.getElementById('screen');

  const hasWebAssembly = typeof WebAssembly === 'object';
  // The smallest module that uses a SIMD128 instruction: i8x16.splat and
  // i8x16.popcnt of a constant.
  const simdProbe = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253,
    15, 253, 98, 11,
  ]);
  const hasSimd = hasWebAssembly && WebAssembly.validate(simdProbe);
  const module = hasSimd
    ? { name: 'simd', loader: 'machin-pi.js', code: 'machin-pi.wasm', factory: 'MachinPi' }
    : { name: 'scalar', loader: 'machin-pi-scalar.js', code: 'machin-pi-scalar.wasm', factory: 'MachinPiScalar' };
  // The page of a single file holds the modules' code, each in a data block
  // named by its file.
  const singleFile = document.querySelector('script[type="application/wasm"]') !== null;

  const terminal = new Terminal({ cols: 80, rows: 25, convertEol: true, scrollback: 1000, fontSize: LargestFont });
  terminal.open(screenBox);
  const textArea = terminal.element.querySelector('.xterm-screen');
  const encoder = new TextEncoder();

  let keys = []; // what the keys sent and the program has not read, a Uint8Array a key or paste
  let breakSeen = false; // Ctrl-C came: the program acts on it at its next statement's end or wait
  let waiter = null; // the program's wait for keys, woken by a key, a Ctrl-C or the time-out
  let waitTimer = 0;
  let running = false; // from a start to the program's end
  let exitStatus; // the last run's, once it has ended; Enter then starts it again

  // ---- The widget's styles under a strict policy.
  //
  // The widget writes the rules of its rows (their colour and font), its
  // cursor and its selection into style elements, which a policy without
  // 'unsafe-inline' styles refuses: the text would be black on black. The
  // rules of a refused element are given to the document as a constructed
  // style sheet instead, which such a policy allows, and kept up to date.
  function adoptRefusedStyles() {
    if (!Array.isArray(document.adoptedStyleSheets) || !CSSStyleSheet.prototype.replaceSync) return;
    const adopted = new Map(); // a refused style element: its sheet and the text given to it
    const observer = new MutationObserver(adopt);
    function adopt() {
      for (const element of textArea.querySelectorAll(':scope > style')) {
        let copy = adopted.get(element);
        if (!copy) {
          if (element.sheet) continue; // the policy allows it
          copy = { sheet: new CSSStyleSheet(), text: null };
          adopted.set(element, copy);
          document.adoptedStyleSheets = [...document.adoptedStyleSheets, copy.sheet];
          observer.observe(element, { childList: true, characterData: true, subtree: true });
        }
        if (copy.text !== element.textContent) {
          copy.text = element.textContent;
          copy.sheet.replaceSync(copy.text);
        }
      }
    }
    observer.observe(textArea, { childList: true });
    adopt();
  }
  adoptRefusedStyles();

  // ---- The program's writes, handed to the widget once a frame at most.
  //
  // A pass writes thousands of small pieces; the widget parses and draws
  // each hand-over, so they are gathered and handed over as one: at once
  // when the program comes to wait for keys, else at a frame once the first
  // of them has waited LongestGatherMs (drawing part of a pass, the widget
  // would only lengthen it). A hidden tab draws no frames: there they go at
  // the next turn.
  const LongestGatherMs = 100;
  let unwritten = new Uint8Array(1 << 16); // grown as a pass needs
  let unwrittenLength = 0;
  let gatheredSince = 0; // when the first of the unwritten pieces came
  let flushPlanned = false;
  let frameAsked = 0; // the frame asked for the hand-over, if any

  // Calls come back in order at the page's next turn, after the events
  // already waiting: a message to itself, which no browser throttles.
  const turns = new MessageChannel();
  let nextTurnCalls = [];
  turns.port1.onmessage = () => {
    const calls = nextTurnCalls;
    nextTurnCalls = [];
    for (const call of calls) call();
  };
  function atNextTurn(call) {
    nextTurnCalls.push(call);
    if (nextTurnCalls.length === 1) turns.port2.postMessage(0);
  }

  // `bytes` may be a view of the module's memory: they are copied at once.
  function write(bytes) {
    if (unwrittenLength === 0) gatheredSince = performance.now();
    if (unwrittenLength + bytes.length > unwritten.length) {
      const larger = new Uint8Array(Math.max(2 * unwritten.length, unwrittenLength + bytes.length));
      larger.set(unwritten.subarray(0, unwrittenLength));
      unwritten = larger;
    }
    unwritten.set(bytes, unwrittenLength);
    unwrittenLength += bytes.length;
    planFlush();
  }

  function planFlush() {
    if (flushPlanned) return;
    flushPlanned = true;
    if (document.hidden) atNextTurn(planned);
    else frameAsked = requestAnimationFrame(atFrame);
  }

  function planned() {
    cancelAnimationFrame(frameAsked);
    flushPlanned = false;
    flush();
  }

  function atFrame() {
    if (unwrittenLength > 0 && performance.now() - gatheredSince < LongestGatherMs) {
      frameAsked = requestAnimationFrame(atFrame);
    } else {
      planned();
    }
  }

  // The widget keeps what it is given until it has parsed it: a copy.
  function flush() {
    if (unwrittenLength === 0) return;
    const bytes = unwritten.slice(0, unwrittenLength);
    unwrittenLength = 0;
    terminal.write(bytes);
  }

  // A frame asked for before the tab was hidden would come only once it is
  // shown: the writes go now instead.
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && flushPlanned) planned();
  });

  // ---- The 80 columns in the window's width, the cursor's row in its height.

  // The font's size that puts the 80 columns, the frame and the scrollbar's
  // gutter in the width that the page gives the screen, at most the widget's
  // own size: first in proportion, then a step smaller while it is too wide
  // (the widget rounds the width of a column).
  function fitToWidth() {
    const available = consoleBox.clientWidth;
    const textWidth = () => textArea.getBoundingClientRect().width;
    const tooWide = () => screenBox.getBoundingClientRect().width > available;
    const frame = screenBox.getBoundingClientRect().width - textWidth();
    const size = terminal.options.fontSize;
    const fitting = Math.floor(((size * (available - frame)) / textWidth()) * 4) / 4;
    terminal.options.fontSize = Math.max(SmallestFont, Math.min(LargestFont, fitting));
    while (tooWide() && terminal.options.fontSize > SmallestFont) terminal.options.fontSize -= 0.25;
    keepCursorInView();
  }

  // Where the window is not tall enough for the 25 rows, the page is
  // scrolled so that the cursor's row is in view, unless the scrollback is
  // being read. Asked once the widget has drawn, when the page's layout is
  // up to date anyway.
  function keepCursorInView() {
    const buffer = terminal.buffer.active;
    if (document.hidden || buffer.viewportY !== buffer.baseY) return;
    const view = window.visualViewport || { offsetTop: 0, height: window.innerHeight };
    const box = textArea.getBoundingClientRect();
    const rowHeight = box.height / terminal.rows;
    const top = box.top + buffer.cursorY * rowHeight - view.offsetTop;
    const bottom = top + rowHeight;
    if (bottom > view.height) window.scrollBy(0, bottom - view.height + ViewMargin);
    else if (top < 0) window.scrollBy(0, top - ViewMargin);
  }

  terminal.onRender(keepCursorInView);
  new ResizeObserver(fitToWidth).observe(consoleBox);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', keepCursorInView);

  // ---- Keys.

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
      if (data === Enter && exitStatus !== undefined) start();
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

  // A touch screen's keyboard has no Escape and no Ctrl-C: buttons send
  // them, and Enter, as the keys would. Pressing one leaves the keyboard up.
  // A tap on the screen brings the keyboard up.
  const buttonKeys = { 'key-escape': '\x1b', 'key-ctrl-c': '\x03', 'key-enter': Enter };
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches) {
    document.documentElement.classList.add('touch');
  }
  for (const [id, key] of Object.entries(buttonKeys)) {
    const button = document.getElementById(id);
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      terminal.input(key, true);
      terminal.focus();
    });
  }
  screenBox.addEventListener('click', () => terminal.focus());

  // ---- What the program's module asks of the page (imports.js).

  // The program goes on after the widget's handler that woke it has returned.
  function wake() {
    if (!waiter) return;
    const done = waiter;
    waiter = null;
    clearTimeout(waitTimer);
    queueMicrotask(done);
  }

  const page = {
    // The bytes of the first key or paste not yet read, at most `size` of them, or null.
    takeKeys(size) {
      if (breakSeen || keys.length === 0) return null;
      const first = keys[0];
      if (first.length <= size) return keys.shift();
      keys[0] = first.subarray(size);
      return first.subarray(0, size);
    },
    // Calls done once a key or a Ctrl-C comes, or after timeoutMs (-1: no
    // limit). What the program wrote is all there is until then: the widget
    // takes it now, not a frame later.
    waitForKeys(timeoutMs, done) {
      flush();
      waiter = done;
      if (timeoutMs >= 0) waitTimer = setTimeout(wake, timeoutMs);
    },
    breakNoted() {
      return breakSeen;
    },
    dropKeys() {
      keys = [];
    },
    write,
    // Calls resume once the page has taken the keys and drawn what came meanwhile.
    yieldToPage(resume) {
      atNextTurn(resume);
    },
    end(status) {
      running = false;
      keys = [];
      flush();
      // The last writes first, then the end below the screen, the cursor hidden.
      terminal.write(HideCursor, () => showEnd(status));
    },
  };

  // ---- The status below the screen: the end, or why the program cannot run.

  function say(text, button, action) {
    statusLine.textContent = text;
    if (button) {
      const key = document.createElement('button');
      key.type = 'button';
      key.textContent = button;
      key.addEventListener('click', action);
      statusLine.append(' ', key);
    }
  }

  function showEnd(status) {
    exitStatus = status;
    say(`machin-pi ended with exit status ${status}. Press Enter to start it again.`, 'Start again', start);
    statusLine.dataset.exitStatus = String(status);
    terminal.focus();
  }

  const cannotRun = 'machin-pi cannot run here: ';
  const noWebAssembly = `${cannotRun}this browser has no WebAssembly.`;
  const policyRefuses =
    `${cannotRun}the page's Content-Security-Policy refuses to compile WebAssembly ` +
    "(its script-src needs 'wasm-unsafe-eval').";
  const unfetched = (file) => `${cannotRun}its module (${file}) could not be fetched.`;

  // A compile that the policy refused has the browser report a violation
  // of 'wasm-eval' (and name the policy in its error).
  let policyRefusedCompile = false;
  document.addEventListener('securitypolicyviolation', (event) => {
    if (event.blockedURI === 'wasm-eval') policyRefusedCompile = true;
  });

  function showFailure(error) {
    running = false;
    if (error && error.unfetched) {
      say(unfetched(error.unfetched), 'Try again', start);
    } else if (policyRefusedCompile || /Content.Security.Policy|unsafe-eval/i.test(String(error))) {
      say(policyRefuses);
    } else {
      say(`${cannotRun}its module did not start (${error}).`, 'Try again', start);
    }
  }

  // ---- The module: its loader and its code, compiled once.

  function notFetched(file) {
    const error = new Error(`${file} could not be fetched`);
    error.unfetched = file;
    return error;
  }

  function loadLoader() {
    if (window[module.factory]) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = module.loader;
      script.onload = resolve;
      script.onerror = () => {
        script.remove();
        reject(notFetched(module.loader));
      };
      document.body.appendChild(script);
    });
  }

  // The module's code compiled: from the page itself (the page of a single
  // file), or fetched beside the page and compiled as it comes where it is
  // served as WebAssembly (the browser then also keeps the compiled code for
  // the next visit), else once it is all there.
  function compile() {
    if (singleFile) {
      const text = atob(document.getElementById(module.code).textContent.trim());
      const code = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i++) code[i] = text.charCodeAt(i);
      return WebAssembly.compile(code);
    }
    return fetch(module.code).then(
      (response) => {
        if (!response.ok) throw notFetched(module.code);
        const type = response.headers.get('Content-Type') || '';
        if (WebAssembly.compileStreaming && type.startsWith('application/wasm')) {
          return WebAssembly.compileStreaming(response);
        }
        return response.arrayBuffer().then((code) => WebAssembly.compile(code));
      },
      () => {
        throw notFetched(module.code);
      },
    );
  }

  let compiled = null; // a promise of the compiled module; a failed one is tried again
  function compiledModule() {
    if (!compiled) {
      compiled = Promise.all([loadLoader(), compile()]).then(([, code]) => code);
      compiled.catch(() => {
        compiled = null;
      });
    }
    return compiled;
  }

  // Every start a new instance of the module, on a clean screen.
  function start() {
    keys = [];
    breakSeen = false;
    waiter = null;
    clearTimeout(waitTimer);
    unwrittenLength = 0;
    exitStatus = undefined;
    delete statusLine.dataset.exitStatus;
    statusLine.textContent = '';
    terminal.reset();
    terminal.write(ShowCursor);
    terminal.focus();
    if (!hasWebAssembly) {
      say(noWebAssembly);
      return;
    }
    running = true;
    compiledModule()
      .then((code) =>
        window[module.factory]({
          page,
          instantiateWasm(imports, receive) {
            WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code), showFailure);
            return {};
          },
        }),
      )
      .catch(showFailure);
  }

  if (!singleFile && 'serviceWorker' in navigator) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }

  // For the page's tests: the widget and the module the page chose.
  window.machinPi = { terminal, module: module.name };

  fitToWidth();
  start();
})();
