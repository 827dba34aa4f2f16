// The page's sizes and times, measured, not asserted: the modules and their
// loaders, raw and gzipped (xterm.js aside); in headless Chromium pinned with
// this script to one core, the median of 10 from the navigation to the title
// on the screen and from Enter on 2158 to the next prompt, and a paste of 300
// lines of 2158 in view and in a tab behind another, to the widget's taking
// the program's last prompt, each by the page's own clock. With --tests N it
// runs the page's browser tests N times instead, with half of the machine's
// cores kept busy, and counts the runs that pass.
//   node bench/web_page.mjs [--tests N]     (after npm ci in platform/web/ and the web preset)
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { checkBuild, launch, prompt, serve, siteDir } from '../platform/web/tests/browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.join(here, '..', 'platform', 'web');
const samples = 10;

// The last CPU of the set this process may run on (taskset's, say), from
// Linux's own list of them; elsewhere the machine's last.
function lastAllowedCpu() {
  try {
    const status = readFileSync('/proc/self/status', 'utf8');
    const list = /^Cpus_allowed_list:\s*(\S+)$/m.exec(status)[1];
    return Math.max(...list.split(',').map((range) => Number(range.split('-').pop())));
  } catch {
    return os.availableParallelism() - 1;
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

function sizes() {
  for (const module of ['machin-pi', 'machin-pi-scalar']) {
    const files = [`${module}.wasm`, `${module}.js`].map((name) => readFileSync(path.join(siteDir, name)));
    const raw = files.reduce((sum, file) => sum + file.length, 0);
    const gzipped = files.reduce((sum, file) => sum + gzipSync(file, { level: 9 }).length, 0);
    console.log(
      `${module}: module ${kb(files[0].length)}, loader ${kb(files[1].length)}; ` +
        `together ${kb(raw)}, ${kb(gzipped)} gzipped`,
    );
  }
  const xterm = readFileSync(path.join(siteDir, 'xterm.js'));
  console.log(`xterm.js (aside): ${kb(xterm.length)}, ${kb(gzipSync(xterm, { level: 9 }).length)} gzipped`);
}

// Milliseconds since the page's navigation began when `rows` first hold
// `count` prompts, checked at every frame.
function promptsShownAt(page, count) {
  return page.waitForFunction(
    (prompt, count) => {
      const buffer = window.machinPi?.terminal.buffer.active;
      if (!buffer) return false;
      let seen = 0;
      for (let y = 0; y < buffer.length; y++) {
        if (buffer.getLine(y).translateToString(true) === prompt) seen++;
      }
      return seen >= count && performance.now();
    },
    { polling: 'raf', timeout: 60000 },
    prompt,
    count,
  ).then((handle) => handle.jsonValue());
}

async function times() {
  const server = await serve(siteDir);
  const browser = await launch();
  const toTitle = [];
  const toPrompt = [];
  try {
    for (let i = 0; i < samples; i++) {
      const page = await browser.newPage();
      // The time is taken in the page, at the first frame that has the title.
      await page.evaluateOnNewDocument(() => {
        const look = () => {
          const buffer = window.machinPi?.terminal.buffer.active;
          if (buffer && buffer.getLine(0).translateToString(true).includes('THE COMPUTATION OF PI')) {
            window.titleAt = performance.now();
          } else {
            requestAnimationFrame(look);
          }
        };
        requestAnimationFrame(look);
      });
      await page.goto(server.url);
      await page.waitForFunction(() => window.titleAt !== undefined, { polling: 20, timeout: 60000 });
      toTitle.push(await page.evaluate(() => window.titleAt));
      await promptsShownAt(page, 1);
      await page.keyboard.type('2158');
      // The time is taken in the page too: from the Enter key's event to the
      // first frame that has the next prompt (the round trips of the
      // browser's remote control left out).
      await page.evaluate((prompt) => {
        window.addEventListener(
          'keydown',
          (event) => {
            if (event.key !== 'Enter') return;
            const enterAt = performance.now();
            const look = () => {
              const buffer = window.machinPi.terminal.buffer.active;
              let seen = 0;
              for (let y = 0; y < buffer.length; y++) {
                if (buffer.getLine(y).translateToString(true) === prompt) seen++;
              }
              if (seen >= 2) window.promptAfter = performance.now() - enterAt;
              else requestAnimationFrame(look);
            };
            requestAnimationFrame(look);
          },
          { capture: true, once: true },
        );
      }, prompt);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.promptAfter !== undefined, { polling: 20, timeout: 60000 });
      toPrompt.push(await page.evaluate(() => window.promptAfter));
      await page.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const list = (values) => values.map((v) => v.toFixed(0)).join(' ');
  console.log(`navigation to the title: median ${median(toTitle).toFixed(0)} ms (${list(toTitle)})`);
  console.log(`Enter on 2158 to the next prompt: median ${median(toPrompt).toFixed(0)} ms (${list(toPrompt)})`);
}

const pastedLines = 300;

// Milliseconds from a paste of 300 lines of 2158 to the widget's being
// handed the program's 300th prompt after it, on a page in view or behind
// another tab (where the widget's own parsing waits for its timers).
async function pasteTime(browser, url, hidden) {
  const page = await browser.newPage();
  let other;
  try {
    await page.goto(url);
    await promptsShownAt(page, 1);
    if (hidden) {
      other = await browser.newPage();
      await other.bringToFront();
    }
    return await page.evaluate(
      (lines, prompt) =>
        new Promise((resolve) => {
          const terminal = window.machinPi.terminal;
          const write = terminal.write.bind(terminal);
          const decoder = new TextDecoder('latin1');
          let prompts = 0;
          const started = performance.now();
          terminal.write = (data, callback) => {
            prompts += (typeof data === 'string' ? data : decoder.decode(data)).split(prompt).length - 1;
            if (prompts === lines) resolve(performance.now() - started);
            return write(data, callback);
          };
          terminal.paste('2158\n'.repeat(lines));
        }),
      pastedLines,
      prompt,
    );
  } finally {
    await other?.close();
    await page.close();
  }
}

async function pasteTimes() {
  const server = await serve(siteDir);
  const browser = await launch();
  try {
    const inView = await pasteTime(browser, server.url, false);
    const hidden = await pasteTime(browser, server.url, true);
    console.log(
      `a paste of ${pastedLines} lines of 2158: ${(inView / 1000).toFixed(2)} s in view, ` +
        `${(hidden / 1000).toFixed(2)} s in a hidden tab`,
    );
  } finally {
    await browser.close();
    await server.close();
  }
}

// The browser tests `runs` times, with half of the cores kept busy.
function repeatTests(runs) {
  const busy = [];
  for (let i = 0; i < Math.floor(os.availableParallelism() / 2); i++) {
    busy.push(spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  }
  let passed = 0;
  try {
    for (let run = 1; run <= runs; run++) {
      const started = Date.now();
      const result = spawnSync('npm', ['test', '--silent'], { cwd: webDir, encoding: 'utf8' });
      const ok = result.status === 0;
      if (ok) passed++;
      else process.stdout.write(result.stdout.split('\n').filter((l) => /not ok|error:/.test(l)).join('\n') + '\n');
      console.log(`run ${run}: ${ok ? 'passed' : 'FAILED'} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
    }
  } finally {
    for (const child of busy) child.kill();
  }
  console.log(`${passed} runs of ${runs} passed, ${busy.length} of ${os.availableParallelism()} cores busy`);
}

checkBuild();
const testsAt = process.argv.indexOf('--tests');
if (testsAt > 0) {
  repeatTests(Number(process.argv[testsAt + 1] || 20));
} else if (!process.env.MACHIN_BENCH_PINNED && spawnSync('taskset', ['-V']).status === 0) {
  // Chromium and this script on one core of those given: the script again
  // under taskset.
  const core = String(lastAllowedCpu());
  const again = spawnSync('taskset', ['-c', core, process.execPath, fileURLToPath(import.meta.url)], {
    stdio: 'inherit',
    env: { ...process.env, MACHIN_BENCH_PINNED: core },
  });
  process.exitCode = again.status;
} else {
  if (process.env.MACHIN_BENCH_PINNED) console.log(`pinned to core ${process.env.MACHIN_BENCH_PINNED}`);
  sizes();
  await times();
  await pasteTimes();
}
