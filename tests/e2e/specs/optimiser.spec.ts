// Journeys through the optimiser on machines of their own: queue, review, restore point, batch,
// failures and Retry, profiles, and what the launch makes of tweaks applied before.
import { readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import { card, goTo, openApp, queue, savedLogEndingWith, snapshot, useBuiltInCatalogue } from '../support/app';
import { expect, test, type Instance } from '../support/instance';
import { APPLIED, APPLIED_VERSION, appliedMarkerValues } from '../support/machine';

// The built-in catalogue throughout: the service's refreshed catalogue is a small fixture.
useBuiltInCatalogue();

async function open(page: Page, korvane: Instance, selections?: Record<string, boolean>) {
  if (selections) {
    await page.addInitScript((saved) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('korvane:selections:v2', saved);
    }, JSON.stringify(selections));
  }
  await openApp(page, korvane);
  await goTo(page, 'Optimiser');
}

async function applyQueued(page: Page, count: number) {
  await page.getByRole('button', { name: `Apply ${count} Queued` }).click();
  await expect(page.getByRole('dialog', { name: 'Review Before Applying' })).toBeVisible();
}

test('elevated, fresh machine: restore point first, three tweaks, values in the registry', async ({ page, korvane }, info) => {
  const machine = await korvane();
  await open(page, machine);
  await queue(page, ['location', 'disable_bgapps', 'sticky_keys']);
  await snapshot(page, info, 'queued', ['3 queued optimisations ready to apply', 'Get Korvane. In 60 Seconds.']);

  await applyQueued(page, 3);
  await snapshot(page, info, 'review-elevated', [
    'Review Before Applying',
    'A Windows restore point will be created before tweaks apply.',
  ]);
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await snapshot(page, info, 'progress-all-done', ['All done!', '3 applied', 'Disable Sticky Keys']);
  await page.getByRole('button', { name: 'Done' }).click();

  expect(await savedLogEndingWith(machine, 'Complete')).toEqual([
    'Creating restore point…',
    '✓ Restore point created',
    'Applying 3 tweaks…',
    '✓ Disable Location Tracking',
    '✓ Disable Background Apps',
    '✓ Disable Sticky Keys',
    'Complete',
  ]);
  const applied = appliedMarkerValues(machine);
  for (const id of ['location', 'disable_bgapps', 'sticky_keys']) expect(applied.get(id), id).toBe('REG_DWORD 0x1');
  expect(machine.reg('query', 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location')).toMatch(
    /Value\s+REG_SZ\s+Deny/,
  );
  expect(machine.reg('query', 'HKCU\\Control Panel\\Accessibility\\StickyKeys')).toMatch(/Flags\s+REG_SZ\s+506/);

  // A second batch makes no second restore point.
  await queue(page, ['activity']);
  await applyQueued(page, 1);
  await expect(page.getByText('A Korvane restore point has already been created.')).toBeVisible();
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await expect(page.getByText('All done!')).toBeVisible();
  await expect.poll(() => machine.savedLog().length, { timeout: 10_000 }).toBe(10);
  expect(machine.savedLog().slice(7)).toEqual(['Applying 1 tweaks…', '✓ Disable Activity History', 'Complete']);
});

test('"Apply Recommended" applies the whole profile of 45', async ({ page, korvane }, info) => {
  const machine = await korvane({ machine: { gpu_name: 'NVIDIA GeForce RTX 4070', cpu_brand: 'Intel(R) Core(TM) i7-13700K', battery_flag: 128 } });
  await open(page, machine);
  const recommended = page.getByRole('button', { name: /Apply Recommended/ });
  await expect(recommended).toContainText('45');
  await expect(page.getByRole('button', { name: /^Minimal/ })).toContainText('32');
  await recommended.click();
  await snapshot(page, info, 'review-recommended', ['Review Before Applying', 'Selected', '45']);
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await expect(page.getByText('All done!')).toBeVisible({ timeout: 120_000 });
  await snapshot(page, info, 'recommended-done', ['All done!', /^\d+ applied$/]);
  await page.getByRole('button', { name: 'Done' }).click();
  await expect(recommended).toBeDisabled();
  const markers = [...appliedMarkerValues(machine).values()];
  expect(markers).toHaveLength(45);
  expect(markers.filter((value) => value.startsWith('REG_DWORD '))).toHaveLength(45);
});

test('not elevated: the restore point is skipped and every tweak fails with access denied, since nothing can be recorded', async ({ page, korvane }, info) => {
  const machine = await korvane({ machine: { elevated: false } });
  await open(page, machine);
  await queue(page, ['location', 'activity', 'sticky_keys']);
  await applyQueued(page, 3);
  await snapshot(page, info, 'review-not-elevated', ['Run as Administrator to create restore protection before applying.']);
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await snapshot(page, info, 'progress-with-errors', ['Completed with errors', '0 applied, 3 failed', /Access is denied\. \(os error 5\)/]);
  await expect(page.locator('.progress-fill')).toHaveCSS('background-color', 'rgb(234, 179, 8)');
  await page.getByRole('button', { name: 'Done' }).click();

  for (const id of ['location', 'activity', 'sticky_keys']) {
    await expect(card(page, id).getByText('Failed')).toBeVisible();
    await expect(card(page, id).getByRole('button', { name: 'Retry' })).toBeVisible();
    await expect(card(page, id).getByText('Queued', { exact: true })).toBeVisible();
  }
  await snapshot(page, info, 'failed-cards', ['3 queued optimisations ready to apply', 'Retry']);
  const log = await savedLogEndingWith(machine, 'Complete');
  expect(log).toContain('⚠ Restore point skipped — run Korvane as Administrator to enable this');
  expect(log).toContain('✗ Disable Location Tracking: Failed to apply');
  expect(log).toContain('✗ Disable Sticky Keys: Failed to apply');
});

test('the launch takes back a deprecated tweak and offers again one applied under an older definition', async ({ page, korvane }, info) => {
  const machine = await korvane({
    registry: [
      ['add', APPLIED, '/v', 'game_scheduling', '/t', 'REG_DWORD', '/d', '1', '/f'],
      ['add', APPLIED_VERSION, '/v', 'game_scheduling', '/t', 'REG_DWORD', '/d', '1', '/f'],
      ['add', APPLIED, '/v', 'ntfs_performance', '/t', 'REG_DWORD', '/d', '1', '/f'],
      ['add', APPLIED_VERSION, '/v', 'ntfs_performance', '/t', 'REG_DWORD', '/d', '1', '/f'],
      ['add', APPLIED, '/v', 'disable_llmnr', '/t', 'REG_DWORD', '/d', '1', '/f'],
      ['add', 'HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient', '/v', 'EnableMulticast', '/t', 'REG_DWORD', '/d', '0', '/f'],
    ],
  });
  await machine.relaunch();
  await open(page, machine);
  await page.getByTestId('tab-performance').click();
  // Applied under version 1, now 2: offered again. Still current: applied, so not listed.
  await expect(card(page, 'game_scheduling').getByRole('button', { name: 'Add' })).toBeVisible();
  await expect(card(page, 'ntfs_performance')).toHaveCount(0);
  await snapshot(page, info, 'stale-offered-again', ['Optimise Game Scheduling']);

  // NTFS is marked applied by hand without its values, so the drift check finds it changed back.
  const log = await savedLogEndingWith(machine, '⚠ Changed back by Windows: Optimise NTFS Performance');
  expect(log).toEqual(['Deprecated tweak restored to default: Disable LLMNR', '⚠ Changed back by Windows: Optimise NTFS Performance']);
  expect(appliedMarkerValues(machine).has('disable_llmnr')).toBe(false);
  expect(() => machine.reg('query', 'HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient', '/v', 'EnableMulticast')).toThrow();
});

const X3D_TWEAKS = [
  'high_performance_power_plan',
  'disable_cpu_core_parking',
  'disable_game_bar',
  'disable_fullscreen_optimizations',
  'disable_power_throttling',
];

test('an X3D processor: its five tweaks leave the lists and warn in the review', async ({ page, korvane }, info) => {
  const machine = await korvane({ machine: { cpu_brand: 'AMD Ryzen 7 7800X3D 8-Core Processor', gpu_name: 'NVIDIA GeForce RTX 4080' } });
  await open(page, machine, Object.fromEntries(X3D_TWEAKS.map((id) => [id, true])));
  await page.getByTestId('tab-performance').click();
  for (const id of X3D_TWEAKS) await expect(card(page, id)).toHaveCount(0);
  // The two that fight X3D scheduling are taken out of the queue; the other three stay and warn.
  await expect(page.getByText('3 queued optimisations ready to apply')).toBeVisible();
  await applyQueued(page, 3);
  const review = page.getByRole('dialog', { name: 'Review Before Applying' });
  await expect(review.getByText('Compatibility', { exact: true })).toHaveCount(3);
  await snapshot(page, info, 'review-x3d', [
    'Ryzen X3D processors rely on Xbox Game Bar for per-game core frequency scheduling. Disabling it may reduce X3D performance gains.',
  ]);
});

test('a battery: laptop-warned tweaks are gone and Queue All skips them', async ({ page, korvane }, info) => {
  const machine = await korvane({ machine: { battery_flag: 1 } });
  await open(page, machine);
  await page.getByTestId('tab-performance').click();
  for (const id of ['high_performance_power_plan', 'disable_usb_suspend', 'disable_wifi_power_saving']) {
    await expect(card(page, id)).toHaveCount(0);
  }
  await page.getByRole('button', { name: 'Queue All' }).click();
  await page.getByRole('button', { name: 'Enable Anyway' }).click();
  await expect(page.getByRole('button', { name: 'Clear Queue' })).toBeVisible();
  await snapshot(page, info, 'battery-queued', [/queued optimisations ready to apply/]);
  const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('korvane:selections:v2') ?? '{}'));
  expect(saved.disable_usb_suspend).toBe(false);
  expect(saved.high_performance_power_plan).toBe(false);
});

test('Windows 10 without NVIDIA: their tweaks are gone and unqueued', async ({ page, korvane }, info) => {
  const machine = await korvane({
    machine: { gpu_name: 'AMD Radeon RX 7800 XT' },
    registry: [['add', 'HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion', '/v', 'CurrentBuildNumber', '/t', 'REG_SZ', '/d', '19045', '/f']],
  });
  await open(page, machine, { disable_copilot: true, nvidia_telemetry: true, location: true });
  await page.getByTestId('tab-performance').click();
  for (const id of ['disable_copilot', 'nvidia_telemetry', 'timer_resolution', 'disable_recall']) await expect(card(page, id)).toHaveCount(0);
  await expect(page.getByText('1 queued optimisation ready to apply')).toBeVisible();
  await snapshot(page, info, 'windows-10', ['1 queued optimisation ready to apply']);
});

test('"Keyboard & Date Format" with AU chosen runs the AU script', async ({ page, korvane }) => {
  const machine = await korvane();
  await open(page, machine);
  await page.getByTestId('tab-preferences').click();
  const keyboard = card(page, 'regional_language_preset');
  await keyboard.getByRole('combobox').selectOption({ label: 'AU' });
  await expect(keyboard.getByRole('button', { name: 'Add' })).toBeVisible();
  // It needs a reboot, so adding it asks first.
  await keyboard.getByRole('button', { name: 'Add' }).click();
  await page.getByRole('button', { name: 'Enable Anyway' }).click();
  await applyQueued(page, 1);
  // The resolved name, in the warnings and in "What will change".
  await expect(page.getByText('Keyboard & Date Format - AU')).toHaveCount(2);
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await expect(page.getByText('All done!')).toBeVisible();
  const journal = readFileSync(`${machine.simRoot}/journal.log`, 'utf8');
  expect(journal).toMatch(/en-AU/);
});
