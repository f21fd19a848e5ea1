// bench/run's page figures in headless Chromium: launch to ready in serve mode (process start to
// the launch overlay lifting, against the test web service on loopback) and, beside it, the floor:
// the same browser loading a minimal page from a minimal loopback server, and where the launch's
// time goes on the page's clock. Prints "name value unit".
//   node bench/launch.mjs <korvane> <counting powershell> <starts file> [runs]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(repoRoot, 'tests/e2e/package.json'));
const { chromium } = require('playwright');
const { startService } = await import(join(repoRoot, 'tests/fixtures/service/server.mjs'));

const [korvane, powershell, startsFile, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 5);
const SERVING = /^Korvane is serving at (http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]{64})$/;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const print = (name, value, unit) => console.log(`${name} ${Number(value).toFixed(3)} ${unit}`);
const starts = () => readFileSync(startsFile, 'utf8').split('\n').filter(Boolean).length;

const service = await startService();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });

async function launchOnce() {
  const simRoot = mkdtempSync(join(tmpdir(), 'korvane-bench-'));
  const startsBefore = starts();
  const context = await browser.newContext();
  const page = await context.newPage();
  // The moment the overlay lifts, on the page's own clock.
  await page.addInitScript(() => {
    new MutationObserver((_, observer) => {
      if (document.querySelector('[data-testid="launch-overlay"][data-state="lifted"]')) {
        window.__korvaneLifted = performance.now();
        observer.disconnect();
      }
    }).observe(document, { subtree: true, attributes: true, childList: true });
  });
  const began = performance.now();
  const child = spawn(korvane, ['--serve', '--port', '0'], {
    env: {
      ...process.env,
      KORVANE_SIM_ROOT: simRoot,
      KORVANE_SIM_POWERSHELL: powershell,
      KORVANE_SERVICE_URL: service.url,
      KORVANE_WEBSITE_URL: `${service.url}/`,
      KORVANE_CATALOGUE_PUBKEY: service.keys.catalogue.publicKey,
      KORVANE_UPDATE_PUBKEY: service.keys.update.publicKey,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((done, fail) => {
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = SERVING.exec(line);
      if (match) done(match[1]);
    });
    child.once('exit', (code) => fail(new Error(`korvane exited (${code}) before it served`)));
  });
  const served = performance.now() - began;
  await page.goto(url);
  await page.waitForSelector('[data-testid="launch-overlay"][data-state="lifted"]', { state: 'attached', timeout: 60_000 });
  const elapsed = performance.now() - began;
  // Where the time goes, on the page's clock from the navigation's start: the page's files in and
  // its script run (its first render included), the first bridge request out, the last answer in
  // before the overlay lifted (the usage ping's), the overlay lifted.
  const phases = await page.evaluate(() => {
    const navigation = performance.getEntriesByType('navigation')[0];
    const bridge = performance.getEntriesByType('resource').filter((entry) => new URL(entry.name).pathname === '/ipc');
    const lifted = window.__korvaneLifted;
    return {
      scriptRun: navigation.domContentLoadedEventEnd,
      firstRequest: Math.min(...bridge.map((entry) => entry.startTime)),
      lastAnswer: Math.max(...bridge.filter((entry) => entry.responseEnd <= lifted).map((entry) => entry.responseEnd)),
      lifted,
    };
  });
  const powershellStarts = starts() - startsBefore;
  await context.close();
  child.kill('SIGTERM');
  await new Promise((done) => child.once('exit', done));
  rmSync(simRoot, { recursive: true, force: true });
  return { elapsed, powershellStarts, phases: { served, ...phases } };
}

// The floor: a loopback server answering one small page, loaded by the same browser.
async function floorOnce(port) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const began = performance.now();
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForSelector('#ready', { state: 'attached' });
  const elapsed = performance.now() - began;
  await context.close();
  return elapsed;
}

const floorServer = createServer((_, res) => {
  res.writeHead(200, { 'Content-Type': 'text/html' });
  res.end('<!doctype html><title>floor</title><div id="ready">ready</div>');
});
await new Promise((done) => floorServer.listen(0, '127.0.0.1', done));

const launches = [];
const floors = [];
const phases = [];
let powershellStarts = 0;
for (let i = 0; i < runs; i += 1) {
  const run = await launchOnce();
  launches.push(run.elapsed);
  phases.push(run.phases);
  powershellStarts += run.powershellStarts;
  floors.push(await floorOnce(floorServer.address().port));
}
print('launch_to_ready_serve_median', median(launches), 'ms');
print('launch_floor_chromium_median', median(floors), 'ms');
print('launch_serve_to_floor_ratio', median(launches) / median(floors), 'ratio');
print('powershell_starts_to_ready', powershellStarts / runs, 'count');
print('launch_serve_address_median', median(phases.map((p) => p.served)), 'ms');
for (const [name, key] of [
  ['launch_serve_page_script_run_median', 'scriptRun'],
  ['launch_serve_page_first_request_median', 'firstRequest'],
  ['launch_serve_page_last_answer_median', 'lastAnswer'],
  ['launch_serve_page_lifted_median', 'lifted'],
]) {
  print(name, median(phases.map((p) => p[key])), 'ms');
}

await browser.close();
floorServer.close();
await service.close();
