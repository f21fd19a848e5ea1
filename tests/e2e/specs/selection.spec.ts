// Selection files from the optimiser in a browser: a selection applied from the page and its
// exported file applied by `korvane apply --from` leave two fresh machines the same, restore point
// or none; "Import selection" queues what this machine can take from a picked file and lists the
// rest with the reason.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page, TestInfo } from '@playwright/test';
import { card, goTo, openApp, useBuiltInCatalogue } from '../support/app';
import { expect, test, type Instance } from '../support/instance';
import { invoke, korvaneCommand, RECORDS, recordKey, regLines, runKorvane, USER_RECORDS, type RegistryRecord } from '../support/machine';

// No NVIDIA card, so the NVIDIA-only tweak is one this machine cannot take.
const MACHINE = { gpu_name: 'AMD Radeon RX 7800 XT', cpu_brand: 'Intel(R) Core(TM) i7-13700K' };

// The built-in catalogue, as the command line uses.
useBuiltInCatalogue();

async function open(page: Page, korvane: Instance) {
  await openApp(page, korvane);
  await goTo(page, 'Optimiser');
}

async function importFile(page: Page, info: TestInfo, name: string, text: string) {
  const file = info.outputPath(name);
  writeFileSync(file, text);
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Import selection' }).click();
  await (await chooser).setFiles(file);
}

const RESTORE_POLICY = ['add', 'HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows NT\\SystemRestore', '/v', 'DisableSR', '/t', 'REG_DWORD', '/d', '1', '/f'];
// Korvane's own records: the restore-point record (a value of the first key) and the applied ones.
const RECORD_KEYS = [
  RECORDS,
  ...['Applied', 'AppliedVersion', 'AppliedOption'].flatMap((name) => [`${RECORDS}\\${name}`, `${USER_RECORDS}\\${name}`]),
];
// A registry tweak, a script tweak with one value, and an entry whose chosen option is a script.
const SELECTION = [{ id: 'location' }, { id: 'disable_error_reporting' }, { id: 'regional_language_preset', option: 'au' }];

/** What the selection left on a machine: its tweaks' keys, Korvane's records, the scripts run and the log. */
function machineState(machine: Instance) {
  const { tweaks } = invoke(machine, 'get_catalogue');
  const keys = SELECTION.flatMap(({ id }) => ((tweaks[id].registry ?? []) as RegistryRecord[]).map(recordKey));
  const journal = join(machine.simRoot, 'journal.log');
  return {
    registry: Object.fromEntries([...new Set(keys), ...RECORD_KEYS].map((key) => [key, regLines(machine, key)])),
    // The stand-in journals each script it was given, after its time.
    scripts: existsSync(journal) ? readFileSync(journal, 'utf8').split('\n').filter(Boolean).map((line) => line.replace(/^[^\t]*\t/, '')) : [],
    log: (invoke(machine, 'load_log') as string[]).map((line) => line.replace(/^\[\d\d:\d\d:\d\d\] /, '')),
  };
}

const NO_POINT = '⚠ No restore point was made — Windows added no restore point to its list.';
const BATCH = ['Applying 3 tweaks…', '✓ Disable Location Tracking', '✓ Disable Windows Error Reporting', '✓ Keyboard & Date Format', 'Complete'];

for (const { name, registry, restoreState, logBefore } of [
  {
    name: 'with a restore point',
    registry: [],
    restoreState: /RestoreState\s+REG_SZ\s+created/,
    logBefore: ['✓ Restore point created'],
  },
  {
    name: 'with System Restore off by policy',
    registry: [RESTORE_POLICY],
    restoreState: null,
    logBefore: [NO_POINT, 'Batch stopped — no restore point', 'Going on without a restore point'],
  },
]) {
  test(`the same selection from the page and from \`korvane apply --from\` gives the same machine, ${name}`, async ({ page, korvane }, info) => {
    const shot = (state: string) => page.screenshot({ path: info.outputPath(`${state}.png`), animations: 'disabled' });
    const machine = await korvane({ machine: MACHINE, registry });
    await open(page, machine);
    await expect(page.getByRole('button', { name: 'Export selection' })).toBeDisabled();
    for (const id of ['location', 'disable_error_reporting']) await card(page, id).getByRole('button', { name: 'Add' }).click();
    await page.getByTestId('tab-preferences').click();
    await card(page, 'regional_language_preset').locator('select').selectOption('au');
    await card(page, 'regional_language_preset').getByRole('button', { name: 'Add' }).click();
    await page.getByRole('button', { name: 'Enable Anyway' }).click();
    await page.getByRole('button', { name: 'Apply 3 Queued' }).click();
    await expect(page.getByText('A Windows restore point will be created before tweaks apply.')).toBeVisible();
    await shot('review');
    await page.getByRole('button', { name: 'Apply Now' }).click();
    if (restoreState === null) {
      const choice = page.getByRole('alert').filter({ hasText: '⚠ No restore point was made' });
      await expect(choice).toContainText('Apply the 3 tweaks without a restore point?', { timeout: 30_000 });
      await expect(page.getByText('Windows made no restore point')).toBeVisible();
      await shot('no-restore-point');
      await page.getByRole('button', { name: 'Go on without one' }).click();
    }
    await expect(page.getByText('All done!')).toBeVisible();
    await expect(page.getByText('3 applied')).toBeVisible();
    await shot('all-done');
    await page.getByRole('button', { name: 'Done' }).click();

    const download = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export selection' }).click();
    const saved = await download;
    expect(saved.suggestedFilename()).toBe('korvane-selection.json');
    const file = info.outputPath('exported.json');
    await saved.saveAs(file);
    await expect(page.getByText('Exported 3 tweaks to korvane-selection.json')).toBeVisible();
    await shot('exported');
    const exported = readFileSync(file, 'utf8');
    expect(exported).toBe(korvaneCommand(machine, 'export', '-'));
    expect(JSON.parse(exported).tweaks).toEqual(SELECTION);

    // The file through the command line on a fresh PC set up the same way.
    const other = await korvane({ machine: MACHINE, registry });
    const applied = runKorvane(other, 'apply', '--from', file, '--yes');
    expect(applied.status, applied.output).toBe(0);
    expect(applied.output).toContain(restoreState === null ? NO_POINT : '✓ Restore point created');
    expect(applied.output).toContain('3 applied, 0 failed');

    const state = machineState(machine);
    expect(state.log).toEqual(['Creating restore point…', ...logBefore, ...BATCH].reverse());
    const both = (name: string) => [...(state.registry[`${RECORDS}\\${name}`] ?? []), ...(state.registry[`${USER_RECORDS}\\${name}`] ?? [])];
    expect(both('Applied')).toHaveLength(3);
    expect(both('AppliedOption')).toEqual([expect.stringMatching(/regional_language_preset\s+REG_SZ\s+au$/)]);
    expect(state.registry[RECORDS]).toEqual(restoreState ? [expect.stringMatching(restoreState)] : []);
    expect(state.scripts).toHaveLength(2);
    expect(state.scripts[0]).toContain('Set-Service -Name WerSvc -StartupType Disabled');
    expect(state.scripts[1]).toContain("Set-Culture -CultureInfo 'en-AU'");
    expect(machineState(other)).toEqual(state);
    expect(korvaneCommand(other, 'export', '-')).toBe(exported);
  });
}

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
