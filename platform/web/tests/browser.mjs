// What the page's tests and the page's timing script share: the page's folder
// served on 127.0.0.1 by a server in this process, Debian's Chromium headless
// through puppeteer-core, and the screen read from the terminal widget.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));

// The web preset's build, unless MACHIN_WEB_BUILD names another.
export const buildDir = path.resolve(
  process.env.MACHIN_WEB_BUILD || path.join(here, '..', '..', '..', 'build-web'),
);
export const siteDir = path.join(buildDir, 'web', 'site');
export const singlePage = path.join(buildDir, 'web', 'machin-pi.html');
export const webZip = path.join(buildDir, 'machin-pi-1.0.0-web.zip');
export const chromium = process.env.MACHIN_CHROMIUM || '/usr/bin/chromium';

export function checkBuild() {
  for (const file of [path.join(siteDir, 'index.html'), singlePage, webZip, chromium]) {
    if (!existsSync(file)) throw new Error(`${file} is missing: run the web preset's workflow first`);
  }
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.css': 'text/css',
  '.txt': 'text/plain; charset=utf-8',
};

// A static server of `dir`, with no extra headers unless `headers` names
// some (a Content-Security-Policy, say), as any host serves the folder; the
// files named in `refuse` it answers with 404 Not Found.
export async function serve(dir, { headers = {}, refuse = [] } = {}) {
  const server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    try {
      if (!file.startsWith(dir + path.sep)) throw new Error('outside the folder');
      if (refuse.includes(path.basename(file))) throw new Error('refused');
      const body = await readFile(file);
      response.writeHead(200, { ...headers, 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    // Gone at once, the browser's open connections too.
    close: () =>
      new Promise((resolve) => {
        server.close(resolve);
        server.closeAllConnections();
      }),
  };
}

// Chromium headless with a profile of its own (puppeteer-core makes it and
// removes it on close); its sandbox needs a user other than root.
export function launch() {
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, ignoreDefaultArgs: true, args, pipe: true });
}

// The widget's rows from the top of its scrollback, trailing blanks and
// trailing empty rows left out, once it has taken every write so far.
export function screenRows(page) {
  return page.evaluate(async () => {
    const terminal = window.machinPi.terminal;
    await new Promise((resolve) => terminal.write('', resolve));
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < buffer.length; y++) rows.push(buffer.getLine(y).translateToString(true).trimEnd());
    while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
    return rows;
  });
}

// Waits until the screen's rows, joined by line ends, satisfy `test`, a
// function's body taking the text and `arg` (made in the page by the
// browser's own evaluation, which a page's policy does not refuse).
export async function waitForScreen(page, test, arg) {
  const tester = await page.evaluateHandle(`(function (text, arg) { ${test} })`);
  await page.waitForFunction(
    async (tester, arg) => {
      if (!window.machinPi) return false;
      const terminal = window.machinPi.terminal;
      await new Promise((resolve) => terminal.write('', resolve));
      const buffer = terminal.buffer.active;
      const rows = [];
      for (let y = 0; y < buffer.length; y++) rows.push(buffer.getLine(y).translateToString(true).trimEnd());
      return tester(rows.join('\n'), arg);
    },
    { polling: 20, timeout: 30000 },
    tester,
    arg,
  );
  await tester.dispose();
}

export const prompt = 'INPUT NO. DECIMAL PLACES N < 2150';

// The screen ends with the prompt and nothing after it: the program waits.
export function waitForPrompt(page, count = 1) {
  return waitForScreen(
    page,
    'return text.trimEnd().endsWith(arg.prompt) && text.split(arg.prompt).length - 1 >= arg.count;',
    { prompt, count },
  );
}

// The end as the page shows it below the screen, once it is there: the exit
// status and the line that says it.
export async function waitForEnd(page) {
  const shown = await page.waitForFunction(
    () => {
      for (const line of document.querySelectorAll('p')) {
        const end = /^machin-pi ended with exit status (-?\d+)\./.exec(line.textContent);
        if (end) return { status: Number(end[1]), text: line.textContent };
      }
      return false;
    },
    { polling: 20, timeout: 30000 },
  );
  return shown.jsonValue();
}

// The clock rows hold the time of the run: masked, each must still be a time.
export function maskClock(rows) {
  return rows.map((row) =>
    row.replace(/^((?:STARTING|ENDING  |TOTAL   ) TIME :=)-?\d{1,2}:\d{1,2}:\d{1,2}\.\d{1,2}$/, '$1<clock>'),
  );
}
