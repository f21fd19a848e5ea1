// The dashboard of a described machine, and Game Boost: a trim on request, and Auto Boost
// noticing a listed game start.
import { spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { ipcRequest, openApp, snapshot, useBuiltInCatalogue } from '../support/app';
import { expect, test, type Instance } from '../support/instance';

// One of the games the test web service lists (tests/fixtures/service/data/games.json).
const GAME = 'cs2.exe';

// The built-in catalogue throughout; the service's game list still answers.
useBuiltInCatalogue();

async function open(page: Page, korvane: Instance) {
  await openApp(page, korvane);
  await expect(page.getByRole('heading', { name: 'Dashboard' })).toBeVisible();
}

test('a described laptop: the hero, its processor, memory and graphics cards', async ({ page, korvane }, info) => {
  const machine = await korvane({
    machine: { cpu_brand: 'AMD Ryzen 9 7945HX 16-Core Processor', gpu_name: 'NVIDIA GeForce RTX 4070 Laptop GPU', battery_flag: 1 },
  });
  await open(page, machine);

  const cpu = page.getByTestId('system-cpu');
  await expect(cpu).toContainText('AMD Ryzen 9 7945HX');
  await expect(cpu).not.toContainText('16-Core');
  await expect(cpu).toContainText(/\d+ logical cores/);
  await expect(page.getByTestId('system-memory')).toContainText(/^Memory\d+\.\d \/ \d+\.\d GBCurrent system usage$/);
  await expect(page.getByTestId('system-gpu')).toHaveText('GPUNVIDIA GeForce RTX 4070 Laptop GPULaptop detected');
  await expect(page.getByTestId('dash-summary')).toHaveText(
    /^One-click PC optimisation\. 0 applied, 0 queued, \d+ compatible tweaks available\.$/,
  );
  await expect(page.getByRole('button', { name: /^Recommended \d+$/ })).toBeEnabled();
  await snapshot(page, info, 'dashboard-laptop', ['Get Korvane.', 'In 60 Seconds.', 'Ready', /^Minimal \d+$/, 'Game Boost']);

  // A profile button leads to the optimiser's review of that profile.
  await page.getByRole('button', { name: /^Minimal \d+$/ }).click();
  await expect(page.getByRole('dialog', { name: 'Review Before Applying' })).toBeVisible();
  await expect(page.getByRole('tab', { name: /Minimal/, selected: true })).toBeVisible();
});

test('Game Boost: a trim on request, and Auto Boost boosting for a game that starts', async ({ page, korvane }, info) => {
  const folder = mkdtempSync(join(tmpdir(), 'korvane-dash-game-'));
  const game = join(folder, GAME);
  copyFileSync('/bin/sleep', game);
  const machine = await korvane();
  // The core fetches the service's game list for the page.
  const gamesFetched = ipcRequest(page, 'fetch_games');
  await open(page, machine);
  const games = (await (await (await gamesFetched).response())!.json()) as { ok: boolean; value: Record<string, unknown> };
  expect(games.ok).toBe(true);
  expect(Object.keys(games.value)).toContain(GAME);
  await expect(page.getByTestId('boost-line')).toHaveText('Trim memory now or enable Auto Boost.');

  await page.getByRole('button', { name: 'Run Boost' }).click();
  await expect(page.getByTestId('boost-message')).toHaveText(/^Game Boost: freed \d+ MB from \d+ processes$/);
  await snapshot(page, info, 'boost-on-request', ['Run Boost', 'Auto Boost']);

  const running = spawn(game, ['120'], { stdio: 'ignore' });
  try {
    await page.getByRole('button', { name: 'Auto Boost' }).click();
    await expect(page.getByRole('button', { name: 'Auto On' })).toHaveAttribute('aria-pressed', 'true');
    await expect(page.getByTestId('boost-line')).toHaveText(`Watching ${GAME}.`);
    await expect(page.getByTestId('boost-message')).toHaveText(
      new RegExp(`^Game Boost active: ${GAME.replace('.', '\\.')}: freed \\d+ MB from \\d+ processes$`),
    );
    await snapshot(page, info, 'auto-boost-watching', ['Auto On', `Watching ${GAME}.`]);

    // Switched off, the game is forgotten at once; the message stays.
    await page.getByRole('button', { name: 'Auto On' }).click();
    await expect(page.getByTestId('boost-line')).toHaveText('Trim memory now or enable Auto Boost.');
    await expect(page.getByTestId('boost-message')).toContainText(`Game Boost active: ${GAME}`);
  } finally {
    running.kill('SIGKILL');
    rmSync(folder, { recursive: true, force: true });
  }
});
