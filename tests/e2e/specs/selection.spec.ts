// Selection files from the optimiser in a browser: "Export selection" downloads what
// `korvane export` writes for the same machine; "Import selection" queues what this machine can
// take from a picked file and lists the rest with the reason.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page, TestInfo } from '@playwright/test';
import { expect, serviceControl, test, type Instance } from '../support/instance';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const korvaneExe = process.env.KORVANE_EXE ?? join(repoRoot, 'build/dev/korvane');
// No NVIDIA card, so the NVIDIA-only tweak is one this machine cannot take.
const MACHINE = { gpu_name: 'AMD Radeon RX 7800 XT', cpu_brand: 'Intel(R) Core(TM) i7-13700K' };

// The built-in catalogue, as the command line uses.
test.beforeEach(() => serviceControl({ fail: { '/api/tweaks': 503 } }));
test.afterEach(() => serviceControl({ reset: true }));

async function open(page: Page, korvane: Instance) {
  await page.goto(korvane.url);
  await expect(page.getByTestId('launch-overlay')).toHaveAttribute('data-state', 'lifted');
  await page.locator('nav.sidebar button', { hasText: 'Optimiser' }).click();
}

const card = (page: Page, id: string) => page.locator(`[data-testid="tweak-card"][data-id="${id}"]`);

function korvaneCommand(machine: Instance, ...args: string[]): string {
  return execFileSync(korvaneExe, args, {
    env: { ...process.env, KORVANE_SIM_ROOT: machine.simRoot },
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'pipe'],
  });
}

async function importFile(page: Page, info: TestInfo, name: string, text: string) {
  const file = info.outputPath(name);
  writeFileSync(file, text);
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Import selection' }).click();
  await (await chooser).setFiles(file);
}

// What the batch touched: the tweaks' keys and Korvane's own records of them.
const COMPARED_KEYS = [
  'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location',
  'HKLM\\SYSTEM\\Maps',
  'HKCU\\Control Panel\\Accessibility\\StickyKeys',
  'HKCU\\Software\\Korvane\\Applied',
  'HKCU\\Software\\Korvane\\AppliedOption',
];
const batchLines = (log: string[]) => log.slice(log.findIndex((line) => line.startsWith('Applying ')));

test('exports the applied tweaks as `korvane export` writes them, and the file applies the same on another PC', async ({
  page,
  korvane,
}, info) => {
  const machine = await korvane({ machine: MACHINE });
  await open(page, machine);
  await expect(page.getByRole('button', { name: 'Export selection' })).toBeDisabled();
  for (const id of ['location', 'sticky_keys']) await card(page, id).getByRole('button', { name: 'Add' }).click();
  // An entry with options: the one chosen travels in the file.
  await page.getByTestId('tab-preferences').click();
  await card(page, 'regional_language_preset').locator('select').selectOption('au');
  await card(page, 'regional_language_preset').getByRole('button', { name: 'Add' }).click();
  await page.getByRole('button', { name: 'Enable Anyway' }).click();
  await page.getByRole('button', { name: 'Apply 3 Queued' }).click();
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await expect(page.getByText('All done!')).toBeVisible();
  await page.getByRole('button', { name: 'Done' }).click();

  const download = page.waitForEvent('download');
  await page.getByRole('button', { name: 'Export selection' }).click();
  const saved = await download;
  expect(saved.suggestedFilename()).toBe('korvane-selection.json');
  const file = info.outputPath('exported.json');
  await saved.saveAs(file);
  await expect(page.getByText('Exported 3 tweaks to korvane-selection.json')).toBeVisible();
  await page.screenshot({ path: info.outputPath('exported.png') });

  const exported = readFileSync(file, 'utf8');
  expect(exported).toBe(korvaneCommand(machine, 'export', '-'));
  expect(JSON.parse(exported).tweaks).toEqual([
    { id: 'location' },
    { id: 'sticky_keys' },
    { id: 'regional_language_preset', option: 'au' },
  ]);

  // The same file through the command line on a fresh PC: the same values, records and log lines,
  // and the same selection back.
  const other = await korvane({ machine: MACHINE });
  korvaneCommand(other, 'apply', '--from', file, '--yes');
  expect(korvaneCommand(other, 'export', '-')).toBe(exported);
  for (const key of COMPARED_KEYS) expect(other.reg('query', key), key).toBe(machine.reg('query', key));
  await expect.poll(() => batchLines(machine.savedLog())).toContain('Complete');
  expect(batchLines(other.savedLog())).toEqual(batchLines(machine.savedLog()));
});

test('imports what this machine can take and lists what it skipped', async ({ page, korvane }, info) => {
  const machine = await korvane({ machine: MACHINE });
  await open(page, machine);
  await card(page, 'activity').getByRole('button', { name: 'Add' }).click();

  await importFile(
    page,
    info,
    'mixed.json',
    JSON.stringify({
      format: 'korvane-selection',
      version: 1,
      tweaks: [
        { id: 'location' },
        { id: 'telemetry_v0' },
        { id: 'nvidia_telemetry' },
        { id: 'regional_language_preset', option: 'uk' },
      ],
    }),
  );
  const dialog = page.getByRole('dialog', { name: 'Import selection' });
  await expect(dialog.getByText('2 tweaks queued from mixed.json; 2 skipped:')).toBeVisible();
  const skipped = dialog.getByTestId('selection-skipped');
  await expect(skipped.locator('li[data-id="telemetry_v0"]')).toContainText("this Korvane's catalogue has no such tweak");
  await expect(skipped.locator('li[data-id="nvidia_telemetry"]')).toContainText(
    'not compatible with this PC: it needs an NVIDIA graphics card',
  );
  await page.screenshot({ path: info.outputPath('import-skipped.png') });
  await dialog.getByRole('button', { name: 'OK' }).click();

  // The file's tweaks are the queue now, the option it names chosen.
  await expect(page.getByText('2 queued optimisations ready to apply')).toBeVisible();
  await expect(card(page, 'location')).toHaveAttribute('data-queued', 'true');
  await expect(card(page, 'activity')).toHaveAttribute('data-queued', 'false');
  await page.getByTestId('tab-preferences').click();
  await expect(card(page, 'regional_language_preset').locator('select')).toHaveValue('uk');

  // A file that is no selection queues nothing and says where it is wrong.
  await importFile(page, info, 'broken.json', '{"format": "korvane-selection",\n "version": 2, "tweaks": []}');
  await expect(page.getByTestId('selection-error')).toHaveText('broken.json:2: version 2 is not supported; this Korvane reads version 1');
  await expect(page.getByText('Nothing was queued.')).toBeVisible();
  await page.screenshot({ path: info.outputPath('import-refused.png') });
  await page.getByRole('button', { name: 'OK' }).click();
  await expect(page.getByText('2 queued optimisations ready to apply')).toBeVisible();
});
