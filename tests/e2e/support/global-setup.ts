// Starts the test web service and `korvane --serve --port 0` on a fresh simulated machine whose
// service address is that service, and hands the printed address to the tests through
// KORVANE_URL (and its parts). Both stop when the run ends.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
// A plain ES module of the repository (no type declarations; Playwright does not type-check).
import { startService } from '../../fixtures/service/server.mjs';
import { korvaneExe } from './machine';
import { servingLines } from './serve';

export default async function globalSetup() {
  const service = await startService();
  const simRoot = mkdtempSync(join(tmpdir(), 'korvane-e2e-'));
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
  const url = new URL(await servingLines(korvane).next());
  process.env.KORVANE_URL = url.href;
  process.env.KORVANE_ORIGIN = url.origin;
  process.env.KORVANE_PORT = url.port;
  process.env.KORVANE_TOKEN = url.hash.replace(/^#token=/, '');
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
