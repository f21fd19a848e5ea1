// scripts/check-page-layers over a small page of its own: each import that reaches up is named.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';

const SCRIPT = resolve(__dirname, '../../../scripts/check-page-layers');

let root = '';
afterEach(() => rmSync(root, { recursive: true, force: true }));

function check(files: Record<string, string>) {
  root = mkdtempSync(join(tmpdir(), 'page-layers-'));
  const src = join(root, 'src');
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(src, path)), { recursive: true });
    writeFileSync(join(src, path), text);
  }
  const run = spawnSync('python3', [SCRIPT, src], { encoding: 'utf8' });
  return { status: run.status, lines: run.stdout.trim().split('\n') };
}

describe('page layers check', () => {
  it('passes imports that run down or sideways between the app and the screens', () => {
    const { status, lines } = check({
      'main.tsx': "import { App } from './app/App';\n",
      'app/App.tsx': "import { h } from 'preact';\nimport { SCREENS } from '../screens';\nimport { useStore } from '../store/use-store';\n",
      'screens/index.ts': "export { Dialog } from '../app/Dialog';\n",
      'screens/dashboard/DashboardScreen.tsx': "import './dashboard.css';\nimport { rules } from '../../tweaks/rules';\n",
      'store/use-store.tsx': "import { useState } from 'preact/hooks';\nimport { invoke } from '../bridge';\n",
      'tweaks/rules.ts': "import type { Catalogue } from '../catalogue/types';\n",
      'catalogue/types.ts': "import type { TweakItem } from '../bridge/types';\n",
      'bridge/index.ts': 'export const invoke = 1;\n',
    });
    expect(lines).toEqual(['page-layers: 8 passed, 0 failed']);
    expect(status).toBe(0);
  });

  it('names each import that reaches up, a UI library below the store and a screen root out of its folder', () => {
    const { status, lines } = check({
      'tweaks/rules.ts': "import type { AppStore } from '../store/store';\nimport { h } from 'preact';\n",
      'store/store.ts': "export const x = 1;\nexport { Card } from '../screens/dashboard/Card';\n",
      'bridge/client.ts': "const lazy = () =>\n  import('../app/thing');\n",
      'screens/dashboard/Card.tsx': "import { invoke } from '../../bridge/client';\n",
      'screens/StartupScreen.tsx': 'export {};\n',
      'app/thing.ts': "import { App } from '../main';\n",
    });
    expect(lines).toEqual([
      'src/app/thing.ts:1: app imports the entry main.tsx',
      'src/bridge/client.ts:2: bridge imports app (above it)',
      'src/screens/StartupScreen.tsx:1: a screen\'s root outside its own folder',
      'src/store/store.ts:2: store imports screens (above it)',
      'src/tweaks/rules.ts:1: tweaks imports store (above it)',
      'src/tweaks/rules.ts:2: tweaks imports preact (a UI library, below the store)',
      'page-layers: 1 passed, 5 failed',
    ]);
    expect(status).toBe(1);
  });
});
