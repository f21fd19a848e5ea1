#!/usr/bin/env node
// Prints the production build's size, each file gzipped on its own as a web
// view would receive it, and fails when the whole page passes its budget.
// catalogue.json is the built-in catalogue written for the core to embed and for
// signing; the page never loads it (the core sends the catalogue), so it is left out.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';

const BUDGET_BYTES = 150_000;
const dist = process.argv[2] ?? 'dist';
const NOT_PAGE = new Set(['catalogue.json']);

function* files(dir) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* files(path);
    else yield path;
  }
}

let raw = 0;
let gzip = 0;
let count = 0;
for (const path of files(dist)) {
  if (NOT_PAGE.has(relative(dist, path))) continue;
  const bytes = readFileSync(path);
  const packed = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzip += packed;
  count += 1;
  console.log(`  ${relative(dist, path).padEnd(36)} ${(bytes.length / 1000).toFixed(1).padStart(8)} kB  ${(packed / 1000).toFixed(1).padStart(7)} kB gzip`);
}

const kb = (n) => (n / 1000).toFixed(1);
console.log(`page bundle: ${count} files, ${kb(raw)} kB, ${kb(gzip)} kB gzip (budget ${kb(BUDGET_BYTES)} kB gzip)`);
if (count === 0) {
  console.error(`page bundle: nothing in ${dist}`);
  process.exit(1);
}
if (gzip > BUDGET_BYTES) {
  console.error('page bundle: over budget');
  process.exit(1);
}
