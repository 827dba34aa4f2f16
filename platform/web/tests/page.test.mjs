// The page in Debian's headless Chromium: the dialogues against the Linux
// build's transcripts, then what only the page does (the break and its
// status, the copy, the start again, the page of a single file, the scalar
// module, the keys that end a read), the page in windows of every size, and
// under every host (a strict policy, each way the module cannot run, no
// network, a hidden tab). One browser and one server for most; each case on
// a page of its own. The tests know the program's state by the screen and
// the page, never by a sleep.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  checkBuild, launch, maskClock, prompt, screenRows, serve, siteDir, singlePage, waitForEnd, webZip,
  waitForPrompt, waitForScreen,
} from './browser.mjs';
import { dialogues } from './dialogues.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const expectedRows = (name) =>
  readFileSync(path.join(here, 'transcripts', `${name}.txt`), 'latin1').trimEnd().split('\n');
const title = expectedRows('editing').slice(0, 3);

let browser;
let server;

before(async () => {
  checkBuild();
  server = await serve(siteDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A page of its own for `body`, closed whatever happens; `prepare` runs
// before the page is opened.
async function onPage(url, body, prepare, started = waitForPrompt) {
  const page = await browser.newPage();
  try {
    if (prepare) await prepare(page);
    await page.goto(url);
    await started(page);
    return await body(page);
  } finally {
    await page.close();
  }
}

async function give(page, steps) {
  for (const step of steps) {
    if (typeof step === 'string') await page.keyboard.type(step);
    else if (step.press) await page.keyboard.press(step.press);
    else if (step.paste) await page.evaluate((text) => window.machinPi.terminal.paste(text), step.paste);
    else await page.evaluate((keys) => keys.forEach((key) => window.machinPi.terminal.input(key)), step.input);
  }
}

// A key pressed with modifiers held: ['Alt', 'Shift'], 'KeyO'.
async function pressWith(page, modifiers, key) {
  for (const modifier of modifiers) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of [...modifiers].reverse()) await page.keyboard.up(modifier);
}

const pressCtrlC = (page) => pressWith(page, ['Control'], 'KeyC');

const endText = (status) => `machin-pi ended with exit status ${status}. Press Enter to start it again.`;

// The screen after the steps, once the program waits at its last prompt or
// has ended with `status`.
async function screenAfter(page, steps, expected, status) {
  await give(page, steps);
  if (status === undefined) {
    await waitForPrompt(page, expected.filter((row) => row === prompt).length);
  } else {
    const end = await waitForEnd(page);
    assert.equal(end.status, status);
    assert.ok(end.text.startsWith(endText(status)), end.text);
  }
  return maskClock(await screenRows(page));
}

describe('the page shows what the Linux build shows for the same keys', () => {
  for (const dialogue of dialogues) {
    test(dialogue.what, () =>
      onPage(server.url, async (page) => {
        const expected = expectedRows(dialogue.name);
        assert.deepEqual(await screenAfter(page, dialogue.steps, expected, dialogue.status), expected);
      }),
    );
  }
});

describe('what only the page does', () => {
  const cases = [
    {
      what: 'Ctrl-C at the prompt gives ^C and exit status 255 on the page',
      run: () =>
        onPage(server.url, async (page) => {
          await page.keyboard.type('12');
          await pressCtrlC(page);
          const end = await waitForEnd(page);
          assert.equal(end.status, 255);
          assert.ok(end.text.startsWith(endText(255)), end.text);
          assert.deepEqual(await screenRows(page), [...title, '12^C']);
        }),
    },
    {
      what: 'Ctrl-C with text selected copies it, and the program goes on',
      run: () =>
        onPage(server.url, async (page) => {
          const origin = new URL(server.url).origin;
          await browser.defaultBrowserContext().overridePermissions(origin, [
            'clipboard-read', 'clipboard-write', 'clipboard-sanitized-write',
          ]);
          await page.evaluate(() => window.machinPi.terminal.select(0, 0, 80));
          await pressCtrlC(page);
          await page.waitForFunction(
            async (row) => (await navigator.clipboard.readText()).trimEnd() === row,
            { polling: 20, timeout: 30000 },
            title[0],
          );
          await page.evaluate(() => window.machinPi.terminal.clearSelection());
          await page.keyboard.type('20');
          await page.keyboard.press('Enter');
          await waitForPrompt(page, 2);
          const rows = maskClock(await screenRows(page));
          assert.deepEqual(rows, expectedRows('editing'));
          assert.equal(await page.evaluate(() => document.getElementById('status').textContent), '');
        }),
    },
    {
      what: 'after the end, Enter starts the program again on a clean screen, scrollback and all',
      run: () =>
        onPage(server.url, async (page) => {
          await give(page, ['2158', { press: 'Enter' }]);
          await waitForPrompt(page, 2);
          await pressCtrlC(page);
          await waitForEnd(page);
          await page.keyboard.press('Enter');
          await waitForPrompt(page);
          assert.deepEqual(await screenRows(page), title);
          assert.equal(await page.evaluate(() => document.getElementById('status').dataset.exitStatus), undefined);
          const expected = expectedRows('editing');
          assert.deepEqual(await screenAfter(page, ['20', { press: 'Enter' }], expected), expected);
        }),
    },
    {
      what: 'the page of a single file opens from file:// and asks for nothing more',
      run: () => {
        const requests = [];
        return onPage(
          pathToFileURL(singlePage).href,
          async (page) => {
            assert.equal(await page.evaluate(() => window.machinPi.module), 'simd');
            const expected = expectedRows('places-2158');
            assert.deepEqual(await screenAfter(page, ['2158', { press: 'Enter' }], expected), expected);
            assert.deepEqual(requests, [pathToFileURL(singlePage).href]);
          },
          // The modules inside the page are fetched as data: URLs.
          (page) =>
            page.on('request', (request) => {
              if (!request.url().startsWith('data:')) requests.push(request.url());
            }),
        );
      },
    },
    {
      what: "the zip's folder, served as it stands, is the page",
      run: async () => {
        const unpacked = mkdtempSync(path.join(tmpdir(), 'machin-pi-web-'));
        let zipServer;
        try {
          const unzip = spawnSync('python3', ['-m', 'zipfile', '-e', webZip, unpacked], { encoding: 'utf8' });
          assert.equal(unzip.status, 0, `${webZip}: ${unzip.stderr}`);
          zipServer = await serve(path.join(unpacked, 'machin-pi-1.0.0-web'));
          await onPage(zipServer.url, async (page) => {
            const expected = expectedRows('editing');
            assert.deepEqual(await screenAfter(page, ['20', { press: 'Enter' }], expected), expected);
          });
        } finally {
          await zipServer?.close();
          rmSync(unpacked, { recursive: true, force: true });
        }
      },
    },
    {
      what: 'without WebAssembly SIMD the page loads the scalar module, which shows the same',
      run: () => {
        const loaded = [];
        return onPage(
          server.url,
          async (page) => {
            assert.equal(await page.evaluate(() => window.machinPi.module), 'scalar');
            assert.ok(loaded.some((url) => url.endsWith('/machin-pi-scalar.wasm')), loaded.join(' '));
            assert.ok(!loaded.some((url) => url.endsWith('/machin-pi.wasm')), loaded.join(' '));
            const expected = expectedRows('places-2158');
            assert.deepEqual(await screenAfter(page, ['2158', { press: 'Enter' }], expected), expected);
          },
          async (page) => {
            page.on('request', (request) => loaded.push(request.url()));
            // A browser without SIMD128 finds no module with its instructions valid.
            await page.evaluateOnNewDocument(() => {
              const validate = WebAssembly.validate;
              WebAssembly.validate = (bytes) => {
                const code = new Uint8Array(bytes);
                for (let i = 0; i + 1 < code.length; i++) if (code[i] === 0xfd) return false;
                return validate(bytes);
              };
            });
          },
        );
      },
    },
    {
      what: 'Alt+[ and Alt+Shift+O, each sent as one read, eat none of the digits typed next',
      // The widget sends ESC [ and ESC O: a sequence that the read's end ends.
      run: () =>
        onPage(server.url, async (page) => {
          await pressWith(page, ['Alt'], 'BracketLeft');
          await page.keyboard.type('2');
          await pressWith(page, ['Alt', 'Shift'], 'KeyO');
          await give(page, ['0', { press: 'Enter' }, '5', { press: 'Enter' }]);
          // The listing of 5 places, whatever came before it.
          await waitForScreen(page, "return text.includes('\\n5\\nPI:=3.14159\\n') && text.trimEnd().endsWith(arg);", prompt);
          const afterFive = expectedRows('refused-2159').slice(6);
          assert.deepEqual(maskClock(await screenRows(page)), [...expectedRows('editing'), ...afterFive]);
        }),
    },
  ];
  for (const c of cases) test(c.what, c.run);
});

// The page's own measures of the screen, once the widget has drawn what it
// has taken: the text's box (80 columns, 25 rows), the cursor's box (null
// where it is hidden), the scrollbar's, the window's size and the page's
// width, all in CSS pixels of the window.
async function layout(page) {
  await screenRows(page);
  return page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const box = (selector) => {
      const element = document.querySelector(selector);
      if (!element) return null;
      const { left, right, top, bottom } = element.getBoundingClientRect();
      return { left, right, top, bottom };
    };
    return {
      text: box('.xterm-screen'),
      cursor: box('.xterm-rows .xterm-cursor'),
      scrollbar: box('.xterm-scrollable-element > .scrollbar.vertical'),
      width: window.innerWidth,
      height: window.innerHeight,
      pageWidth: document.documentElement.scrollWidth,
    };
  });
}

describe('the screen in every window', () => {
  const cases = [
    {
      what: 'on a 360x640 touch screen all 80 columns are in view, nothing scrolls sideways, the buttons type',
      window: { width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
      run: async (page) => {
        // In the phone's own width: a page wider than it, the browser shows zoomed out.
        const seen = await layout(page);
        assert.equal(seen.width, 360, JSON.stringify(seen));
        assert.ok(seen.text.left >= 0 && seen.text.right <= seen.width, JSON.stringify(seen));
        assert.ok(seen.pageWidth <= seen.width, JSON.stringify(seen));
        // A tap on the screen brings the keyboard: the widget's text area has the focus.
        await page.evaluate(() => document.activeElement.blur());
        await page.tap('#screen');
        assert.ok(await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea')));
        await page.keyboard.type('123');
        await page.tap('#key-escape');
        await page.keyboard.type('20');
        await page.tap('#key-enter');
        await waitForPrompt(page, 2);
        assert.deepEqual(maskClock(await screenRows(page)), expectedRows('editing'));
        await page.tap('#key-ctrl-c');
        assert.equal((await waitForEnd(page)).status, 255);
      },
    },
    {
      what: 'in a window 420 px wide all 80 columns are in view and nothing scrolls sideways',
      window: { width: 420, height: 800 },
      run: async (page) => {
        const seen = await layout(page);
        assert.ok(seen.text.left >= 0 && seen.text.right <= seen.width, JSON.stringify(seen));
        assert.ok(seen.pageWidth <= seen.width, JSON.stringify(seen));
      },
    },
    {
      what: "in a 1280x400 window the cursor's row is in view after 2158 places",
      window: { width: 1280, height: 400 },
      run: async (page) => {
        await give(page, ['2158', { press: 'Enter' }]);
        await waitForPrompt(page, 2);
        const seen = await layout(page);
        assert.ok(seen.cursor && seen.cursor.top >= 0 && seen.cursor.bottom <= seen.height, JSON.stringify(seen));
      },
    },
    {
      what: 'in a 1280x720 window all 25 rows are in view, and the scrollbar of the scrollback is clear of column 80',
      window: { width: 1280, height: 720 },
      run: async (page) => {
        await give(page, ['2158', { press: 'Enter' }]);
        await waitForPrompt(page, 2);
        const seen = await layout(page);
        assert.ok(seen.text.top >= 0 && seen.text.bottom <= seen.height, JSON.stringify(seen));
        assert.ok(seen.scrollbar && seen.scrollbar.left >= seen.text.right, JSON.stringify(seen));
      },
    },
    {
      what: 'the cursor is hidden once the program has ended, and back at a key after a start again',
      window: { width: 800, height: 600 },
      run: async (page) => {
        // The widget shows its cursor from the first key on.
        await page.keyboard.type('12');
        assert.notEqual((await layout(page)).cursor, null);
        await pressCtrlC(page);
        await waitForEnd(page);
        assert.equal((await layout(page)).cursor, null);
        await page.keyboard.press('Enter');
        await waitForPrompt(page);
        await page.keyboard.type('3');
        await waitForScreen(page, 'return text.trimEnd().endsWith(arg);', `${prompt}\n3`);
        assert.notEqual((await layout(page)).cursor, null);
      },
    },
  ];
  for (const c of cases) test(c.what, () => onPage(server.url, c.run, (page) => page.setViewport(c.window)));
});

const strictPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

// The word that the page shows where the status goes, once it is there.
async function failureShown(page) {
  await page.waitForFunction(
    () => [...document.querySelectorAll('p')].some((line) => line.textContent.startsWith('machin-pi cannot run here')),
    { polling: 20, timeout: 30000 },
  );
}

describe('the page under every host', () => {
  // A server of its own for a case, closed whatever happens.
  async function withServer(options, body) {
    const own = await serve(siteDir, options);
    try {
      return await body(own);
    } finally {
      await own.close();
    }
  }

  const cannotRun = 'machin-pi cannot run here: ';
  const failures = [
    {
      what: 'without WebAssembly',
      prepare: (page) => page.evaluateOnNewDocument(() => delete globalThis.WebAssembly),
      says: `${cannotRun}this browser has no WebAssembly.`,
    },
    {
      what: 'with a policy that refuses compiling',
      options: { headers: { 'Content-Security-Policy': "script-src 'self'" } },
      says:
        `${cannotRun}the page's Content-Security-Policy refuses to compile WebAssembly ` +
        "(its script-src needs 'wasm-unsafe-eval').",
    },
    {
      what: 'when the module cannot be fetched',
      options: { refuse: ['machin-pi.wasm'] },
      says: `${cannotRun}its module (machin-pi.wasm) could not be fetched. Try again`,
    },
  ];
  for (const failure of failures) {
    test(`the page says why it cannot run ${failure.what}`, () =>
      withServer(failure.options, (own) =>
        onPage(
          own.url,
          async (page) => {
            assert.equal(await page.evaluate(() => document.getElementById('status').textContent), failure.says);
          },
          failure.prepare,
          failureShown,
        ),
      ),
    );
  }

  test("under a strict policy the text is visible and none of the page's own script or style is refused", () =>
    withServer({ headers: { 'Content-Security-Policy': strictPolicy } }, (own) =>
      onPage(
        own.url,
        async (page) => {
          const expected = expectedRows('editing');
          assert.deepEqual(await screenAfter(page, ['20', { press: 'Enter' }], expected), expected);
          const colours = await page.evaluate(() => ({
            text: getComputedStyle(document.querySelector('.xterm-rows > div')).color,
            background: getComputedStyle(document.querySelector('.xterm-scrollable-element')).backgroundColor,
          }));
          assert.notEqual(colours.text, colours.background);
          // The widget's own style elements are refused: their rules come another way.
          const refused = await page.evaluate(() => window.refused);
          assert.deepEqual(refused.filter((where) => where !== 'widget'), []);
        },
        (page) =>
          page.evaluateOnNewDocument(() => {
            window.refused = [];
            document.addEventListener('securitypolicyviolation', (event) => {
              const inWidget = event.target instanceof Element && event.target.closest('.xterm');
              window.refused.push(inWidget ? 'widget' : `${event.effectiveDirective} ${event.blockedURI}`);
            });
          }),
      ),
    ),
  );

  test('a start again with the network gone fetches nothing and runs', () =>
    onPage(server.url, async (page) => {
      const requests = [];
      page.on('request', (request) => requests.push(request.url()));
      await page.setOfflineMode(true);
      try {
        await pressCtrlC(page);
        await waitForEnd(page);
        await page.keyboard.press('Enter');
        await waitForPrompt(page);
        const expected = expectedRows('editing');
        assert.deepEqual(await screenAfter(page, ['20', { press: 'Enter' }], expected), expected);
        assert.deepEqual(requests, []);
      } finally {
        await page.setOfflineMode(false);
      }
    }),
  );

  test('after the first visit the folder opens with its server gone', async () => {
    const own = await serve(siteDir);
    let closed = false;
    try {
      await onPage(own.url, (page) => page.evaluate(() => navigator.serviceWorker.ready.then(() => true)));
      await own.close();
      closed = true;
      await onPage(own.url, async (page) => {
        const expected = expectedRows('editing');
        assert.deepEqual(await screenAfter(page, ['20', { press: 'Enter' }], expected), expected);
      });
    } finally {
      if (!closed) await own.close();
    }
  });

  // A hidden page's chained timers wake about once a second: a pass that
  // waited for one at every yield would take a wake-up a pass.
  test('in a hidden tab the passes do not wait for the throttled timers', () =>
    onPage(server.url, async (page) => {
      const passes = 15;
      const other = await browser.newPage();
      try {
        await other.bringToFront();
        assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
        // Wake-ups of a chain of timers, counted once the chain is throttled.
        await page.evaluate(() => {
          window.wakeUps = 0;
          const tick = () => {
            window.wakeUps++;
            setTimeout(tick, 0);
          };
          setTimeout(tick, 0);
        });
        await page.waitForFunction(() => window.wakeUps >= 8, { polling: 100, timeout: 30000 });
        const before = await page.evaluate(() => window.wakeUps);
        await page.evaluate((text) => window.machinPi.terminal.paste(text), '2158\n'.repeat(passes));
        await waitForPrompt(page, passes + 1);
        const wakeUps = (await page.evaluate(() => window.wakeUps)) - before;
        assert.ok(wakeUps < passes / 2, `${wakeUps} wake-ups for ${passes} passes`);
      } finally {
        await other.close();
      }
    }),
  );
});
