// Journeys through the recovery screen on machines of their own: Undo All puts every registry value
// back, and System Restore rolls the simulated registry back to the copy a restore point keeps.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { applyTweaks, goTo, ipcRequest, openApp, snapshot, useBuiltInCatalogue } from '../support/app';
import { expect, test } from '../support/instance';
import { appliedMarkers, expectedOriginal, recordKey, recordsOf, regData } from '../support/machine';

const STICKY_KEYS = 'HKCU\\Control Panel\\Accessibility\\StickyKeys';
const BACKGROUND_APPS = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications';
const LOCATION = 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location';

useBuiltInCatalogue();

// In catalogue order, the order the undo batch reports them in.
const UNDONE: Record<string, string> = {
  location: 'Disable Location Tracking',
  disable_bgapps: 'Disable Background Apps',
  activity: 'Disable Activity History',
  sticky_keys: 'Disable Sticky Keys',
};
const UNDONE_IDS = Object.keys(UNDONE);

test('"Undo All" puts every value back as its record says and clears the applied markers', async ({ page, korvane }, info) => {
  const machine = await korvane();
  await openApp(page, machine);
  await applyTweaks(page, UNDONE_IDS);
  expect(appliedMarkers(machine).sort()).toEqual([...UNDONE_IDS].sort());

  await goTo(page, 'Recovery');
  await expect(page.getByTestId('applied-row')).toHaveCount(4);
  await snapshot(page, info, 'recovery-applied', [
    '4 active, 4 individually undoable',
    'Disable Location Tracking',
    'privacy · low impact',
    'A Korvane restore point is recorded for this PC.',
    '✓ Restore point created',
  ]);
  await expect(page.getByText('✓ Disable Sticky Keys')).toHaveCSS('color', 'rgb(163, 230, 53)');

  await page.getByRole('button', { name: 'Undo All' }).click();
  await expect(page.getByText('All done!')).toBeVisible();
  await expect(page.getByText('4 undone')).toBeVisible();
  await page.getByRole('button', { name: 'Done' }).click();

  await snapshot(page, info, 'recovery-undone', ['No tweaks applied yet.', '0 active, 0 individually undoable', 'Undo complete', 'Undid 4 tweaks']);
  await expect(page.getByRole('button', { name: 'Undo All' })).toHaveCount(0);
  for (const id of UNDONE_IDS) {
    for (const record of recordsOf(id)) {
      const key = recordKey(record);
      expect(regData(machine, key, record.Name), `${id}: ${key}\\${record.Name}`).toBe(expectedOriginal(record));
    }
  }
  expect(appliedMarkers(machine)).toEqual([]);
  await expect.poll(() => machine.savedLog().at(-1), { timeout: 10_000 }).toBe('Undo complete');
  expect(machine.savedLog().slice(-6)).toEqual([
    'Undoing 4 tweaks...',
    ...Object.values(UNDONE).map((name) => `Undone: ${name}`),
    'Undo complete',
  ]);
});

test('a profile applied from the dashboard is undone from Recovery, value by value', async ({ page, korvane }, info) => {
  const machine = await korvane();
  await openApp(page, machine);
  const batch = ipcRequest(page, 'apply_tweaks_batch');
  await page.getByRole('button', { name: /^Minimal \d+$/ }).click();
  await page.getByRole('button', { name: 'Apply Now' }).click();
  const ids = ((await batch).postDataJSON().args.items as { id: string }[]).map(({ id }) => id);
  await expect(page.getByText('All done!')).toBeVisible({ timeout: 60_000 });
  await page.getByRole('button', { name: 'Done' }).click();
  expect(ids).toHaveLength(32);
  expect(appliedMarkers(machine).sort()).toEqual([...ids].sort());

  await goTo(page, 'Recovery');
  await expect(page.getByText('32 active, 32 individually undoable')).toBeVisible();
  await page.getByRole('button', { name: 'Undo All' }).click();
  await expect(page.getByText('All done!')).toBeVisible({ timeout: 60_000 });
  await snapshot(page, info, 'recovery-profile-undone', ['All done!', /^\d+ undone$/]);
  await page.getByRole('button', { name: 'Done' }).click();
  await expect(page.getByText('No tweaks applied yet.')).toBeVisible();

  for (const id of ids) {
    for (const record of recordsOf(id)) {
      const key = recordKey(record);
      expect(regData(machine, key, record.Name), `${id}: ${key}\\${record.Name}`).toBe(expectedOriginal(record));
    }
  }
  expect(appliedMarkers(machine)).toEqual([]);
});

test('System Restore puts the registry back to the restore point made before the first batch', async ({ page, korvane }, info) => {
  // Sticky Keys set by the user: a restore brings back 510, where an undo would write 58.
  const machine = await korvane({ registry: [['add', STICKY_KEYS, '/v', 'Flags', '/t', 'REG_SZ', '/d', '510', '/f']] });
  // A checkpoint Windows made earlier, listed beside Korvane's own (it keeps no registry copy).
  mkdirSync(join(machine.simRoot, 'RestorePoints'), { recursive: true });
  writeFileSync(
    join(machine.simRoot, 'RestorePoints', 'index.json'),
    JSON.stringify([{ seq: 1, description: 'Windows Modules Installer', creation_time: '20250301090512.000000-000' }]),
  );
  await openApp(page, machine);

  await applyTweaks(page, ['sticky_keys', 'location']);
  const points = JSON.parse(readFileSync(join(machine.simRoot, 'RestorePoints', 'index.json'), 'utf8'));
  expect(points.map((point: { seq: number; description: string }) => [point.seq, point.description])).toEqual([
    [1, 'Windows Modules Installer'],
    [2, 'Korvane System Restore Point'],
  ]);
  // After the point: a second batch, which makes no new point.
  await applyTweaks(page, ['disable_bgapps']);
  expect(regData(machine, STICKY_KEYS, 'Flags')).toBe('506');
  expect(regData(machine, BACKGROUND_APPS, 'GlobalUserDisabled')).toBe('0x1');
  expect(appliedMarkers(machine).sort()).toEqual(['disable_bgapps', 'location', 'sticky_keys']);

  await goTo(page, 'Recovery');
  await page.getByRole('button', { name: 'Open Restore' }).click();
  const dialog = page.getByRole('dialog', { name: 'System Restore' });
  const rows = dialog.getByTestId('restore-point');
  await expect(rows).toHaveCount(2);
  await expect(rows.nth(0)).toContainText('Korvane System Restore Point');
  await expect(rows.nth(0).getByText('Recommended')).toBeVisible();
  await expect(rows.nth(1)).toContainText('Windows Modules Installer');
  await expect(rows.nth(1)).toContainText('1 Mar 2025, 09:05');
  await expect(rows.nth(1).getByText('Recommended')).toHaveCount(0);
  await expect(dialog.getByRole('button', { name: 'Restore to this Point' })).toBeDisabled();

  await rows.nth(0).click();
  await expect(rows.nth(0)).toHaveCSS('border-color', 'rgb(163, 230, 53)');
  await snapshot(page, info, 'restore-listing', [
    'Select a restore point to revert your PC to. Your PC will restart.',
    'Any system changes made after this restore point (installed apps, settings, Windows updates) will also be reverted.',
  ]);
  await dialog.getByRole('button', { name: 'Restore to this Point' }).click();
  await snapshot(page, info, 'restore-confirming', ['Your PC will restart immediately. Save any open work before continuing.', 'Yes, Restart and Restore']);
  await dialog.getByRole('button', { name: 'Yes, Restart and Restore' }).click();

  // The stand-in copies the point's registry back and answers; it restarts nothing, so the page
  // stays as Windows would leave it until the restart: "Restarting…", both buttons disabled.
  await expect(dialog.getByRole('button', { name: 'Restarting…' })).toBeDisabled();
  await expect(dialog.getByRole('button', { name: 'Cancel' })).toBeDisabled();
  await expect.poll(() => regData(machine, STICKY_KEYS, 'Flags')).toBe('510');
  expect(regData(machine, BACKGROUND_APPS, 'GlobalUserDisabled')).toBeNull();
  expect(regData(machine, LOCATION, 'Value')).toBeNull();
  expect(appliedMarkers(machine)).toEqual([]);
  await page.screenshot({ path: info.outputPath('restore-restarting.png') });

  // In place of the restart: a fresh start finds nothing applied.
  await machine.relaunch();
  await openApp(page, machine);
  await goTo(page, 'Recovery');
  await snapshot(page, info, 'recovery-after-restart', ['No tweaks applied yet.']);
});

test('a restore point without a registry copy fails in the dialog, which stays usable', async ({ page, korvane }, info) => {
  const machine = await korvane();
  mkdirSync(join(machine.simRoot, 'RestorePoints'), { recursive: true });
  writeFileSync(
    join(machine.simRoot, 'RestorePoints', 'index.json'),
    JSON.stringify([{ seq: 7, description: 'Windows Update', creation_time: '20250301090512.000000-000' }]),
  );
  await openApp(page, machine);
  await goTo(page, 'Recovery');
  await page.getByRole('button', { name: 'Open Restore' }).click();
  const dialog = page.getByRole('dialog', { name: 'System Restore' });
  await dialog.getByTestId('restore-point').click();
  await dialog.getByRole('button', { name: 'Restore to this Point' }).click();
  await dialog.getByRole('button', { name: 'Yes, Restart and Restore' }).click();
  await expect(dialog.getByRole('alert')).toContainText('Restore point 7 not found');
  await expect(dialog.getByRole('button', { name: 'Restore to this Point' })).toBeEnabled();
  await snapshot(page, info, 'restore-failed', ['Restore point 7 not found']);
});
