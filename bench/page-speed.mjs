// bench/run's page responsiveness in headless Chromium, serve mode: a keystroke in the
// Optimiser's search field to the filtered list laid out, and a screen switch (a click in the
// sidebar) to the new screen laid out; p50 and p95 of each. Timed in the page from the event to
// the end of the work it causes (the render and a forced layout), so the browser's remote control
// is not in the figure. Prints "name value unit".
//   node bench/page-speed.mjs <serve url>
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(repoRoot, 'tests/e2e/package.json'));
const { chromium } = require('playwright');

const [url] = process.argv.slice(2);
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};
const print = (name, value, unit) => console.log(`${name} ${Number(value).toFixed(3)} ${unit}`);

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu'],
});
const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
await page.goto(url);
await page.waitForSelector('[data-testid="launch-overlay"][data-state="lifted"]', { state: 'attached', timeout: 60_000 });

// Each keystroke's time from keydown to the list laid out after the render it caused (the page
// renders on a microtask; a task queued by the input event runs after it).
await page.evaluate(() => {
  window.__keyTimes = [];
  let began = 0;
  window.addEventListener('keydown', () => { began = performance.now(); }, { capture: true });
  window.addEventListener('input', () => {
    setTimeout(() => {
      void document.body.offsetHeight;
      window.__keyTimes.push(performance.now() - began);
    }, 0);
  }, { capture: true });
});
await page.locator('nav.sidebar button', { hasText: 'Optimiser' }).click();
const search = page.getByPlaceholder('Search optimisations...');
await search.waitFor();
for (let round = 0; round < 20; round += 1) {
  for (const key of ['p', 'o', 'w', 'e', 'r']) await search.press(key);
  for (let i = 0; i < 5; i += 1) await search.press('Backspace');
}
await page.waitForFunction(() => window.__keyTimes.length >= 200);
const keys = await page.evaluate(() => window.__keyTimes);
print('search_keystroke_p50', percentile(keys, 0.5), 'ms');
print('search_keystroke_p95', percentile(keys, 0.95), 'ms');

// Screen switches: a click on each sidebar entry in turn, timed to the new screen laid out.
const switches = await page.evaluate(async () => {
  const buttons = [...document.querySelectorAll('nav.sidebar button')].filter((b) => b.textContent.trim());
  const times = [];
  const settle = () => new Promise((done) => setTimeout(done, 0));
  for (let round = 0; round < 20; round += 1) {
    for (const button of buttons) {
      const began = performance.now();
      button.click();
      await settle();
      void document.body.offsetHeight;
      times.push(performance.now() - began);
      await new Promise((done) => setTimeout(done, 30));  // the screen's own requests come back
    }
  }
  return times;
});
print('screen_switch_p50', percentile(switches, 0.5), 'ms');
print('screen_switch_p95', percentile(switches, 0.95), 'ms');
await browser.close();
