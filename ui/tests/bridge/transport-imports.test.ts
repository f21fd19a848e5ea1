// Components reach the core only through invoke and listen: the transports
// are chosen once, in src/bridge/connect.ts, and imported nowhere else.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const SRC = resolve(dirname(fileURLToPath(import.meta.url)), '../../src');
const TRANSPORTS = join(SRC, 'bridge', 'transports');
const ALLOWED = [join(SRC, 'bridge', 'connect.ts')];

const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(?\s*)['"]([^'"]+)['"]/g;

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) ? [path] : [];
  });
}

/** "file: specifier" for every import of a transport module from a file that may not. */
export function transportImports(files: { path: string; text: string }[]): string[] {
  const found: string[] = [];
  for (const { path, text } of files) {
    if (ALLOWED.includes(path) || path.startsWith(TRANSPORTS + sep)) continue;
    for (const [, specifier] of text.matchAll(SPECIFIER)) {
      if (!specifier!.startsWith('.')) continue;
      const target = resolve(dirname(path), specifier!);
      if (target === TRANSPORTS || target.startsWith(TRANSPORTS + sep)) {
        found.push(`${relative(SRC, path)}: ${specifier}`);
      }
    }
  }
  return found;
}

describe('transport imports', () => {
  it('finds static, dynamic and re-export imports of a transport outside the bridge entry', () => {
    const screen = join(SRC, 'screens', 'Fake.tsx');
    const bridgeFile = join(SRC, 'bridge', 'commands.ts');
    expect(
      transportImports([
        { path: screen, text: "import { webkitTransport } from '../bridge/transports/webkit';" },
        { path: screen, text: "const m = await import('../bridge/transports/mock');" },
        { path: bridgeFile, text: "export { serveTransport } from './transports/serve';" },
        { path: screen, text: "import { invoke } from '../bridge';" },
        { path: join(SRC, 'bridge', 'connect.ts'), text: "import { x } from './transports/serve';" },
      ]),
    ).toEqual([
      'screens/Fake.tsx: ../bridge/transports/webkit',
      'screens/Fake.tsx: ../bridge/transports/mock',
      'bridge/commands.ts: ./transports/serve',
    ]);
  });

  it('no file of the page imports a transport except the bridge entry', () => {
    const files = sourceFiles(SRC).map((path) => ({ path, text: readFileSync(path, 'utf8') }));
    expect(files.length).toBeGreaterThan(20);
    expect(transportImports(files)).toEqual([]);
  });
});
