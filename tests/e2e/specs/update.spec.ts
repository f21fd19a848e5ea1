// Self-update at launch against a web service of this file's own (its update key, its manifest):
// no update, a good update (the fixture installer runs with --quiet --relaunch once, installs the
// new version, starts it, and the old program quits), and every package that must be refused.
// Each journey runs its own `korvane --serve` on a simulated machine of its own; the installer
// runs in a session of its own, so stopping ends every process of that machine.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { goTo } from '../support/app';
import { endProcessesOf, processesOf } from '../support/instance';
import { korvaneExe } from '../support/machine';
import { servingLines } from '../support/serve';
// A plain ES module of the repository (no type declarations; Playwright does not type-check).
import { startService } from '../../fixtures/service/server.mjs';
const NEWER = '0.1.80';
const FAILED_TOAST = 'Auto-update failed. You can update manually.';

interface Service {
  url: string;
  keys: { catalogue: { publicKey: string }; update: { publicKey: string } };
  setControl(patch: Record<string, unknown>): void;
  close(): Promise<void>;
}

interface Running {
  simRoot: string;
  /** Every serving line so far: a second one is the restarted program. */
  urls: string[];
  child: ChildProcess;
  nextUrl(timeout: number): Promise<string>;
  /** What the fixture installer noted, one line per run. */
  installerRuns(): string[];
  /** Update folders left in the machine's updates folder. */
  leftDownloads(): string[];
  stop(): Promise<void>;
}

let service: Service;
const running: Running[] = [];

test.beforeAll(async () => {
  service = (await startService()) as Service;
});
test.afterAll(async () => {
  await service?.close();
});
test.beforeEach(() => service.setControl({ reset: true }));
test.afterEach(async () => {
  for (const instance of running.splice(0)) await instance.stop();
});

function start(serviceUrl = service.url): Promise<Running> {
  const simRoot = mkdtempSync(join(tmpdir(), 'korvane-update-'));
  const child = spawn(korvaneExe, ['--serve', '--port', '0'], {
    env: {
      ...process.env,
      KORVANE_SIM_ROOT: simRoot,
      KORVANE_SERVICE_URL: serviceUrl,
      KORVANE_WEBSITE_URL: `${service.url}/`,
      KORVANE_CATALOGUE_PUBKEY: service.keys.catalogue.publicKey,
      KORVANE_UPDATE_PUBKEY: service.keys.update.publicKey,
      // What the program the fixture installer installs hands its arguments on to.
      KORVANE_TEST_PROGRAM: korvaneExe,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = servingLines(child);
  const instance: Running = {
    simRoot,
    urls: lines.urls,
    child,
    nextUrl: (timeout) => lines.next(timeout),
    installerRuns() {
      const log = join(simRoot, 'update-installer.log');
      return existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : [];
    },
    leftDownloads() {
      const updates = join(simRoot, 'ProgramData/Korvane/updates');
      return existsSync(updates) ? readdirSync(updates) : [];
    },
    async stop() {
      await endProcessesOf(simRoot);
      rmSync(simRoot, { recursive: true, force: true });
    },
  };
  running.push(instance);
  return instance.nextUrl(60_000).then(() => instance);
}

const overlay = (page: Page) => page.getByTestId('launch-overlay');

const openSettings = (page: Page) => goTo(page, 'Settings');

test('no update: an equal or lower version lets the page open with no toast', async ({ page }) => {
  for (const version of ['0.1.79', '0.1.9']) {
    service.setControl({ update: { version } });
    const korvane = await start();
    await page.goto(korvane.urls[0]!);
    await expect(overlay(page)).toHaveAttribute('data-state', 'lifted');
    await openSettings(page);
    await expect(page.getByText('Up to date', { exact: true })).toBeVisible();
    await expect(page.getByText(FAILED_TOAST)).toHaveCount(0);
    expect(korvane.installerRuns()).toEqual([]);
  }
});

test('a good update: "Updating Korvane", the installer once, which starts the new version, and the old one quits', async ({ page }, info) => {
  // The download takes a moment, so that the overlay's install state can be seen.
  service.setControl({ update: { version: NEWER }, delay: { [`/downloads/korvane-${NEWER}.bin`]: 3000 } });
  const korvane = await start();
  const restarted = korvane.nextUrl(45_000);
  await page.goto(korvane.urls[0]!);
  await expect(overlay(page).locator('h1')).toHaveText('Updating Korvane');
  await expect(overlay(page).locator('p')).toHaveText(`Installing v${NEWER}. Korvane will restart automatically.`);
  await page.screenshot({ path: info.outputPath('updating.png') });

  const next = await restarted;
  // The restarted program must not find the same update again.
  service.setControl({ update: { version: '0.1.79' } });
  expect(next).not.toBe(korvane.urls[0]);
  await expect.poll(() => korvane.child.exitCode).toBe(0);
  expect(korvane.installerRuns()).toEqual(['ran:--quiet --relaunch']);
  expect(korvane.leftDownloads()).toEqual([]);
  // Only the version the installer started runs on: the old one did not start one of its own.
  await expect.poll(() => processesOf(korvane.simRoot).length).toBe(1);
  expect((await fetch(next.replace(/#.*$/, ''))).status).toBe(200);
  // The overlay never lifted on the old page.
  await expect(overlay(page)).toHaveAttribute('data-state', 'shown');
});

const REFUSALS: Array<[string, string]> = [
  ['update-package', 'the signature does not verify'],
  ['update-foreign-key', 'the signature was made with another key'],
  ['update-version', `the signature is not for version ${NEWER}`],
  ['update-legacy-signature', "the signature uses minisign's legacy format"],
  ['update-plain-http', 'only https addresses are allowed'],
  ['update-oversize', 'the answer is larger than 33554432 bytes'],
  ['update-redirect', 'the server redirected the request (HTTP 302); redirects are not followed'],
];

for (const [tamper, reason] of REFUSALS) {
  test(`a refused update (${tamper}) runs nothing, keeps nothing and offers the manual install`, async ({ page }, info) => {
    service.setControl({ tamper: [tamper], update: { version: NEWER } });
    const korvane = await start();
    const consoleErrors: string[] = [];
    page.on('console', (message) => {
      if (message.type() === 'error') consoleErrors.push(message.text());
    });
    await page.goto(korvane.urls[0]!);
    await expect(overlay(page)).toHaveAttribute('data-state', 'lifted');
    await expect(page.getByRole('status').filter({ hasText: FAILED_TOAST })).toHaveCount(1);
    expect(consoleErrors.filter((text) => text.startsWith('[updater] auto update failed:'))).toEqual([
      expect.stringContaining(`Update failed: ${reason}`),
    ]);
    await openSettings(page);
    await expect(page.getByText(`Update v${NEWER} available`, { exact: true })).toBeVisible();
    await expect(page.getByRole('button', { name: 'Install update' })).toBeEnabled();
    await page.screenshot({ path: info.outputPath(`refused-${tamper}.png`) });
    expect(korvane.installerRuns()).toEqual([]);
    expect(korvane.leftDownloads()).toEqual([]);
    expect(korvane.urls).toHaveLength(1);
  });
}

test('after a refused update, "Install update" retries and installs once the package is sound', async ({ page }) => {
  service.setControl({ tamper: ['update-package'], update: { version: NEWER } });
  const korvane = await start();
  await page.goto(korvane.urls[0]!);
  await expect(page.getByRole('status').filter({ hasText: FAILED_TOAST })).toHaveCount(1);
  await openSettings(page);

  service.setControl({ tamper: [], delay: { [`/downloads/korvane-${NEWER}.bin`]: 2000 } });
  const restarted = korvane.nextUrl(45_000);
  await page.getByRole('button', { name: 'Install update' }).click();
  await expect(page.getByRole('button', { name: 'Updating...' })).toBeDisabled();
  await restarted;
  service.setControl({ update: { version: '0.1.79' } });
  expect(korvane.installerRuns()).toEqual(['ran:--quiet --relaunch']);
  await expect.poll(() => korvane.child.exitCode).toBe(0);
  await expect.poll(() => processesOf(korvane.simRoot).length).toBe(1);
});

test('a manifest over plain http to another host is never requested, and nothing is shown', async ({ page }) => {
  const korvane = await start('http://updates.korvane.test');
  await page.goto(korvane.urls[0]!);
  await expect(overlay(page)).toHaveAttribute('data-state', 'lifted');
  await openSettings(page);
  await expect(page.getByText('Up to date', { exact: true })).toBeVisible();
  await expect(page.getByText(FAILED_TOAST)).toHaveCount(0);
  expect(korvane.installerRuns()).toEqual([]);
});

test('with no answer from the network the overlay lifts within the check time-out, silently', async ({ page }) => {
  service.setControl({ update: { version: NEWER }, delay: { '/api/update.json': 30_000 } });
  const korvane = await start();
  const started = Date.now();
  await page.goto(korvane.urls[0]!);
  await expect(overlay(page)).toHaveAttribute('data-state', 'lifted', { timeout: 20_000 });
  // The check gives up after 8 s; the page opens right after.
  expect(Date.now() - started).toBeLessThan(14_000);
  await expect(page.getByText(FAILED_TOAST)).toHaveCount(0);
  expect(korvane.installerRuns()).toEqual([]);
});
