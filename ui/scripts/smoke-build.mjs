#!/usr/bin/env node
// Boots the production build in jsdom as serve mode would: the document from
// dist/index.html, its script by the relative path the document names, a fake
// core behind fetch. Fails unless the launch runs and the overlay lifts.
// jsdom runs no module scripts; the build is one chunk without imports, so
// it runs as a classic script (a split build would need this revisited).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { JSDOM } from 'jsdom';

const dist = process.argv[2] ?? 'dist';
const fail = (why) => {
  console.error(`page smoke: ${why}`);
  process.exit(1);
};

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const src = /<script type="module"[^>]*src="([^"]+)"/.exec(html)?.[1];
if (!src?.startsWith('./')) fail(`the page's script is not referenced by a relative path: ${src}`);
if (/<script(?![^>]*\bsrc=)[^>]*>/.test(html)) fail('the page has an inline script, which the content-security policy refuses');

const dom = new JSDOM(html.replace(/<script[^>]*><\/script>/g, ''), {
  url: 'http://127.0.0.1:5555/#token=smoke',
  runScripts: 'outside-only',
  pretendToBeVisual: true,
});
const win = dom.window;
const commands = [];
// The core holds the catalogue: the fake core answers with the one this build wrote for it.
const tweaks = JSON.parse(readFileSync(join(dist, 'catalogue.json'), 'utf8'));
win.fetch = async (url, init) => {
  const request = JSON.parse(init.body);
  if (url !== '/ipc' || init.headers['X-Korvane-Token'] !== 'smoke') fail(`unexpected request to ${url}`);
  commands.push(request.cmd);
  const value = {
    get_catalogue: { version: 1, source: 'built-in', tweaks },
    get_applied_tweaks: [],
    load_log: [],
    get_system_info: {},
    fetch_games: {},
    fetch_tweak_stats: {},
  }[request.cmd] ?? null;
  return { ok: true, status: 200, text: async () => JSON.stringify({ id: request.id, ok: true, value }) };
};
win.EventSource = class {};
win.eval(readFileSync(join(dist, src), 'utf8'));

for (let waited = 0; waited < 5000; waited += 50) {
  if (win.document.querySelector('[data-testid=launch-overlay]')?.dataset.state === 'lifted') break;
  await new Promise((resolve) => setTimeout(resolve, 50));
}
const overlay = win.document.querySelector('[data-testid=launch-overlay]');
if (overlay?.dataset.state !== 'lifted') fail(`the launch overlay did not lift (commands: ${commands.join(', ')})`);
if (!commands.includes('get_catalogue')) fail('the page did not ask the core for its catalogue');
console.log(`page smoke: the production build opened in serve mode after ${commands.length} launch requests`);
dom.window.close();
