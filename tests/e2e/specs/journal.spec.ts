// Journeys of the change journal on machines of their own: the review's preview of every value a
// batch changes, drift found at launch and re-applied, the user's own previous value put back, and
// a restore point that Windows did not make.
import type { Page, TestInfo } from '@playwright/test';
import { applyTweaks, goTo, ipcRequest, openApp, review, useBuiltInCatalogue } from '../support/app';
import { expect, test } from '../support/instance';
import { appliedMarkers, dword, recordsOf, regValue } from '../support/machine';

const BACKGROUND_APPS = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications';
const ACTIVITY = 'HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\System';
const MAPS = 'HKLM\\SYSTEM\\Maps';
const RESTORE_POLICY = 'HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore';
const AMBER = 'rgb(234, 179, 8)';

useBuiltInCatalogue();

const shot = (page: Page, info: TestInfo, name: string) => page.screenshot({ path: info.outputPath(`${name}.png`) });

test('the review lists every value of three tweaks as current → new, "unchanged" where equal, and the script read-only', async ({ page, korvane }, info) => {
  const machine = await korvane({
    registry: [
      dword(MAPS, 'AutoUpdateEnabled', 0),
      ['add', 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location', '/v', 'Value', '/t', 'REG_SZ', '/d', 'Allow', '/f'],
    ],
  });
  await openApp(page, machine);
  const ids = ['location', 'activity', 'disable_error_reporting'];
  await review(page, ids);

  const changes = page.getByTestId('review-change');
  await expect(changes).toHaveCount(3);
  for (const id of ids) {
    const rows = page.locator(`[data-testid="review-change"][data-id="${id}"] [data-testid="review-value"]`);
    const records = recordsOf(id);
    await expect(rows).toHaveCount(records.length);
    for (const [index, record] of records.entries()) {
      await expect(rows.nth(index).locator('.review-value-path')).toHaveText(`${record.Path}\\${record.Name}`);
    }
  }
  const location = page.locator('[data-testid="review-change"][data-id="location"] .review-value-change');
  await expect(location.nth(0)).toHaveText('Allow (REG_SZ)→Deny (REG_SZ)');
  await expect(location.nth(1)).toHaveText('absent→0 (REG_DWORD)');
  await expect(location.nth(2)).toHaveText('0 (REG_DWORD)→unchanged');
  await expect(page.locator('[data-testid="review-change"][data-id="activity"] .review-value-change')).toHaveText(
    Array(3).fill('absent→0 (REG_DWORD)'),
  );

  const script = page.getByRole('region', { name: 'Script of Disable Windows Error Reporting' });
  await expect(script).toContainText('Set-Service -Name WerSvc -StartupType Disabled');
  await expect(script).toHaveCSS('white-space', 'pre');
  expect(await script.evaluate((node) => (node as HTMLElement).isContentEditable)).toBe(false);
  const before = await script.textContent();
  await script.click();
  await page.keyboard.type('Remove-Item C:\\');
  expect(await script.textContent()).toBe(before);
  // The panel of three previews scrolls within the dialog; the buttons stay reachable.
  await expect(page.getByRole('button', { name: 'Apply Now' })).toBeVisible();
  await shot(page, info, 'review-what-will-change');

  await page.getByRole('button', { name: 'Cancel' }).click();
  expect(appliedMarkers(machine)).toEqual([]);
  expect(regValue(machine, MAPS, 'AutoUpdateEnabled')).toEqual(['REG_DWORD', '0x0']);
});

test('a value changed back behind Korvane\'s back shows after a relaunch, and "Re-apply" clears it', async ({ page, korvane }, info) => {
  const machine = await korvane();
  await openApp(page, machine);
  await applyTweaks(page, ['disable_bgapps', 'activity']);
  expect(regValue(machine, BACKGROUND_APPS, 'GlobalUserDisabled')).toEqual(['REG_DWORD', '0x1']);

  machine.reg(...dword(BACKGROUND_APPS, 'GlobalUserDisabled', 0));
  await machine.relaunch();
  await openApp(page, machine);
  const notice = page.getByTestId('drift-notice');
  await expect(notice).toContainText('1 applied tweak was changed back by Windows since Korvane applied it.');
  await expect(notice.locator('p')).toHaveCSS('color', AMBER);
  await shot(page, info, 'dashboard-drift-notice');

  await notice.getByRole('button', { name: 'Review in Recovery' }).click();
  const row = page.locator('[data-testid="applied-row"][data-id="disable_bgapps"]');
  await expect(row.getByText('Changed back by Windows')).toBeVisible();
  await expect(row.getByTestId('drift')).toContainText('GlobalUserDisabled is 0 (REG_DWORD); Korvane set 1 (REG_DWORD)');
  await expect(page.locator('[data-testid="applied-row"][data-id="activity"]').getByTestId('drift')).toHaveCount(0);
  await expect(page.getByText('⚠ Changed back by Windows: Disable Background Apps')).toBeVisible();
  await shot(page, info, 'recovery-drifted');

  const batch = ipcRequest(page, 'apply_tweaks_batch');
  await page.getByTestId('drift-banner').getByRole('button', { name: 'Re-apply' }).click();
  expect(((await batch).postDataJSON().args.items as { id: string }[]).map(({ id }) => id)).toEqual(['disable_bgapps']);
  await expect(page.getByText('All done!')).toBeVisible();
  await page.getByRole('button', { name: 'Done' }).click();
  await expect(page.getByTestId('drift-banner')).toHaveCount(0);
  await expect(row.getByText('Changed back by Windows')).toHaveCount(0);
  expect(regValue(machine, BACKGROUND_APPS, 'GlobalUserDisabled')).toEqual(['REG_DWORD', '0x1']);

  // The core agrees: a fresh launch finds nothing changed back.
  await machine.relaunch();
  await openApp(page, machine);
  await goTo(page, 'Recovery');
  await expect(page.getByTestId('applied-row')).toHaveCount(2);
  await expect(page.getByTestId('drift-banner')).toHaveCount(0);
  await goTo(page, 'Dashboard');
  await expect(page.getByTestId('drift-notice')).toHaveCount(0);
});

test('"Restore my previous value" puts back the user\'s own 7 where Undo would delete it', async ({ page, korvane }, info) => {
  const machine = await korvane({
    registry: [dword(ACTIVITY, 'EnableActivityFeed', 7), dword(BACKGROUND_APPS, 'GlobalUserDisabled', 0)],
  });
  await openApp(page, machine);
  await applyTweaks(page, ['activity', 'disable_bgapps']);
  expect(regValue(machine, ACTIVITY, 'EnableActivityFeed')).toEqual(['REG_DWORD', '0x0']);

  await goTo(page, 'Recovery');
  const activity = page.locator('[data-testid="applied-row"][data-id="activity"]');
  const restore = activity.getByRole('button', { name: 'Restore my previous value' });
  await expect(restore).toBeVisible();
  // Undo of Background Apps writes back what the user had (0), so no second way back is offered.
  await expect(
    page.locator('[data-testid="applied-row"][data-id="disable_bgapps"]').getByRole('button', { name: 'Restore my previous value' }),
  ).toHaveCount(0);
  await shot(page, info, 'recovery-previous-value');

  await restore.click();
  await expect(activity).toHaveCount(0);
  await expect(page.getByText('✓ Previous values restored: Disable Activity History')).toBeVisible();
  expect(regValue(machine, ACTIVITY, 'EnableActivityFeed')).toEqual(['REG_DWORD', '0x7']);
  // The two values that were absent before are absent again.
  expect(regValue(machine, ACTIVITY, 'PublishUserActivities')).toBeNull();
  expect(regValue(machine, ACTIVITY, 'UploadUserActivities')).toBeNull();
  expect(appliedMarkers(machine)).toEqual(['disable_bgapps']);

  // Undo still writes the definition's OriginalValue: here it deletes the value.
  await applyTweaks(page, ['activity']);
  await goTo(page, 'Recovery');
  await page.locator('[data-testid="applied-row"][data-id="activity"]').getByRole('button', { name: 'Undo' }).click();
  await expect(page.locator('[data-testid="applied-row"][data-id="activity"]')).toHaveCount(0);
  expect(regValue(machine, ACTIVITY, 'EnableActivityFeed')).toBeNull();
});

test('a restore point Windows did not make is said in amber, and the batch waits for stop or go on', async ({ page, korvane }, info) => {
  const machine = await korvane({ registry: [dword(RESTORE_POLICY, 'DisableSR', 1)] });
  await openApp(page, machine);

  await review(page, ['disable_bgapps']);
  await page.getByRole('button', { name: 'Apply Now' }).click();
  const status = page.getByText('Windows made no restore point');
  await expect(status).toBeVisible({ timeout: 30_000 });
  await expect(status).toHaveCSS('color', AMBER);
  await expect(page.getByText('⚠ No restore point was made', { exact: true })).toHaveCSS('color', AMBER);
  await expect(page.getByText('Apply the tweak without a restore point?')).toBeVisible();
  await expect(page.getByText('✓ Restore point created')).toHaveCount(0);
  await shot(page, info, 'restore-point-not-made');

  await page.getByRole('button', { name: 'Stop' }).click();
  await expect(page.getByText('Windows made no restore point')).toHaveCount(0);
  expect(appliedMarkers(machine)).toEqual([]);

  // Still not recorded, so the next batch asks again; this time the user goes on.
  await page.getByRole('button', { name: 'Apply 1 Queued' }).click();
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await page.getByRole('button', { name: 'Go on without one' }).click({ timeout: 30_000 });
  await expect(page.getByText('All done!')).toBeVisible();
  await page.getByRole('button', { name: 'Done' }).click();
  expect(appliedMarkers(machine)).toEqual(['disable_bgapps']);
  await expect.poll(() => machine.savedLog(), { timeout: 10_000 }).toContain('Complete');
  const log = machine.savedLog();
  expect(log.slice(0, 3)).toEqual([
    'Creating restore point…',
    '⚠ No restore point was made — Windows added no restore point to its list.',
    'Batch stopped — no restore point',
  ]);
  // The second batch stops the same way; "Go on without one" then asks the core to skip the point.
  expect(log.slice(3, 8)).toEqual([
    'Creating restore point…',
    '⚠ No restore point was made — Windows added no restore point to its list.',
    'Batch stopped — no restore point',
    'Going on without a restore point',
    'Applying 1 tweaks…',
  ]);
});
