// The core holds the catalogue and sends it; the page's bundle must not carry a copy of it (its
// size, and definitions that only the core may resolve).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { CATALOGUE_DIR, VIRTUAL_ID } from '../../scripts/catalogue.mjs';

const SRC = fileURLToPath(new URL('../../src/', import.meta.url));
const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(?\s*)['"]([^'"]+)['"]/g;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) ? [path] : [];
  });
}

/** "file: specifier" for every import of the catalogue's data: the assembled module, an entries.json or a script. */
function catalogueDataImports(files: { path: string; text: string }[]): string[] {
  const found: string[] = [];
  for (const { path, text } of files) {
    for (const [, specifier] of text.matchAll(SPECIFIER)) {
      const data =
        specifier === VIRTUAL_ID ||
        (specifier!.startsWith('.') && /\.(json|ps1)(\?.*)?$/.test(specifier!) && resolve(dirname(path), specifier!).startsWith(CATALOGUE_DIR));
      if (data) found.push(`${relative(SRC, path)}: ${specifier}`);
    }
  }
  return found;
}

describe('the catalogue data in the page', () => {
  it('finds the assembled module, an entries file and a script', () => {
    const file = join(SRC, 'app', 'App.tsx');
    expect(
      catalogueDataImports([
        { path: file, text: `import catalogue from '${VIRTUAL_ID}';` },
        { path: file, text: "import entries from '../../../catalogue/system/entries.json';" },
        { path: file, text: "const s = await import('../../../catalogue/system/scripts/telemetry.apply.ps1?raw');" },
        { path: file, text: "import type { Catalogue } from '../catalogue/types';" },
      ]),
    ).toEqual([
      `app/App.tsx: ${VIRTUAL_ID}`,
      'app/App.tsx: ../../../catalogue/system/entries.json',
      'app/App.tsx: ../../../catalogue/system/scripts/telemetry.apply.ps1?raw',
    ]);
  });

  it('is imported by no file of the page', () => {
    const files = sourceFiles(SRC).map((path) => ({ path, text: readFileSync(path, 'utf8') }));
    expect(files.length).toBeGreaterThan(20);
    expect(catalogueDataImports(files)).toEqual([]);
  });
});
