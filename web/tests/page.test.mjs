// The page in Debian's headless Chromium: the dialogues against the Linux
// build's transcripts, then what only the page does (the break and its
// status, the copy, the start again, the page of a single file, the scalar
// module). One browser and one server for all; each case on a page of its
// own. The tests know the program's state by the screen and the page, never
// by a sleep.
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
async function onPage(url, body, prepare) {
  const page = await browser.newPage();
  try {
    if (prepare) await prepare(page);
    await page.goto(url);
    await waitForPrompt(page);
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

async function pressCtrlC(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
}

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
          assert.equal(await page.evaluate(() => document.getElementById('end').textContent), '');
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
          assert.equal(await page.evaluate(() => document.getElementById('end').dataset.status), undefined);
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
  ];
  for (const c of cases) test(c.what, c.run);
});
