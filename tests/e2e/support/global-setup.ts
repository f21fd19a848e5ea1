// Starts the test web service and `korvane --serve --port 0` on a fresh simulated machine whose
// service address is that service, and hands the printed address to the tests through
// KORVANE_URL (and its parts). Both stop when the run ends.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
// A plain ES module of the repository (no type declarations; Playwright does not type-check).
import { startService } from '../../fixtures/service/server.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const SERVING_LINE = /^Korvane is serving at (http:\/\/127\.0\.0\.1:(\d+)\/)#token=([0-9a-f]{64})$/;

function waitForServingLine(child: ChildProcess): Promise<RegExpExecArray> {
  return new Promise((resolvePromise, reject) => {
    const timer = setTimeout(() => reject(new Error('korvane printed no serving line within 60 s')), 60_000);
    const lines = createInterface({ input: child.stdout! });
    lines.on('line', (line) => {
      const match = SERVING_LINE.exec(line);
      if (!match) return;
      clearTimeout(timer);
      resolvePromise(match);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`korvane exited (${code}) before it served`));
    });
  });
}

export default async function globalSetup() {
  const service = await startService();
  const simRoot = mkdtempSync(join(tmpdir(), 'korvane-e2e-'));
  const korvaneExe = process.env.KORVANE_EXE ?? join(repoRoot, 'build/dev/korvane');
  const korvane = spawn(korvaneExe, ['--serve', '--port', '0'], {
    env: {
      ...process.env,
      KORVANE_SIM_ROOT: simRoot,
      KORVANE_SERVICE_URL: service.url,
      KORVANE_WEBSITE_URL: `${service.url}/`,
      KORVANE_CATALOGUE_PUBKEY: service.keys.catalogue.publicKey,
      KORVANE_UPDATE_PUBKEY: service.keys.update.publicKey,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const match = await waitForServingLine(korvane);
  process.env.KORVANE_URL = `${match[1]}#token=${match[3]}`;
  process.env.KORVANE_ORIGIN = match[1].replace(/\/$/, '');
  process.env.KORVANE_PORT = match[2];
  process.env.KORVANE_TOKEN = match[3];
  process.env.KORVANE_SIM_ROOT = simRoot;
  process.env.KORVANE_SERVICE = service.url;
  // Journeys that start a Korvane of their own (support/instance.ts) trust the same keys.
  process.env.KORVANE_CATALOGUE_PUBKEY = service.keys.catalogue.publicKey;
  process.env.KORVANE_UPDATE_PUBKEY = service.keys.update.publicKey;

  return async () => {
    const exited = new Promise((done) => korvane.once('exit', done));
    korvane.kill('SIGTERM');
    const timeout = setTimeout(() => korvane.kill('SIGKILL'), 15_000);
    await exited;
    clearTimeout(timeout);
    await service.close();
    rmSync(simRoot, { recursive: true, force: true });
  };
}
