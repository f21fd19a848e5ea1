// An event sent by the core reaches the page: the game monitor sees a listed game start, sends
// "game-started", and the page answers it as Game Boost does, by freeing memory.
import { spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { ipcRequest, openApp } from '../support/app';

const GAME = 'KorvaneE2eGame.exe';

test('the page hears "game-started" and runs Game Boost', async ({ page }) => {
  const folder = mkdtempSync(join(tmpdir(), 'korvane-game-'));
  const game = join(folder, GAME);
  copyFileSync('/bin/sleep', game);
  const running = spawn(game, ['120'], { stdio: 'ignore' });
  try {
    const eventsOpened = page.waitForResponse((response) => response.url().includes('/events?token='));
    await openApp(page);
    await eventsOpened;

    const boosted = ipcRequest(page, 'free_system_ram');
    // Auto Boost has no switch on the page yet: start the monitor over the bridge as it would.
    const reply = await page.evaluate(async (games) => {
      const token = new URLSearchParams(location.hash.slice(1)).get('token')!;
      const response = await fetch('/ipc', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Korvane-Token': token },
        body: JSON.stringify({ id: 1000, cmd: 'start_game_monitor', args: { games } }),
      });
      return response.json();
    }, [GAME]);
    expect(reply).toEqual({ id: 1000, ok: true, value: null });
    await boosted;
  } finally {
    running.kill('SIGKILL');
    await page.evaluate(async () => {
      const token = new URLSearchParams(location.hash.slice(1)).get('token')!;
      await fetch('/ipc', {
        method: 'POST',
        headers: { 'X-Korvane-Token': token },
        body: JSON.stringify({ id: 1001, cmd: 'stop_game_monitor', args: {} }),
      });
    }).catch(() => {});
    rmSync(folder, { recursive: true, force: true });
  }
});
