// Keeps the page open in headless Chromium for a number of seconds (bench/idle-window).
//   node bench/hold-page.mjs <url> <seconds>
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(join(repoRoot, 'tests/e2e/package.json'))('playwright');
const [url, seconds] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage();
await page.goto(url);
await new Promise((done) => setTimeout(done, Number(seconds) * 1000));
await browser.close();
