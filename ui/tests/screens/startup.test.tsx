import { fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import type { StartupProgram } from '../../src/bridge/types';
import { StartupScreen } from '../../src/screens/startup/StartupScreen';
import { deferred, installMockBridge } from '../support/mock-bridge';

const NOTE = 'System entries (yellow) require administrator to toggle.';

const program = (name: string, hive: string, enabled = true): StartupProgram => ({
  name,
  command: `"C:\\Program Files\\${name}\\${name}.exe" --tray`,
  hive,
  enabled,
});

const MIXED = [
  program('Steam', 'HKCU'),
  program('Steam', 'HKLM'),
  program('Updater', 'FolderAll', false),
  program('Notes', 'Folder'),
];

const toggle = (name: string, hive: string) =>
  within(rowOf(name, hive)).getByRole('switch') as HTMLButtonElement;

function rowOf(name: string, hive: string): HTMLElement {
  const label = { HKLM: 'SYSTEM', FolderAll: 'SYSTEM FOLDER', Folder: 'FOLDER' }[hive] ?? 'USER';
  const row = screen
    .getAllByTestId('startup-row')
    .find((r) => r.querySelector('.startup-name')!.textContent === name && within(r).queryByText(label, { exact: true }));
  if (!row) throw new Error(`no row for ${hive}:${name}`);
  return row;
}

async function open(list: StartupProgram[] | (() => unknown), elevated: boolean | 'fails' = false, more = {}) {
  const mock = installMockBridge({
    is_elevated: () => {
      if (elevated === 'fails') throw 'no token';
      return elevated;
    },
    list_startup_programs: typeof list === 'function' ? list : () => list,
    ...more,
  });
  const view = render(<StartupScreen />);
  if (Array.isArray(list)) await screen.findAllByTestId('startup-row');
  return { mock, view };
}

describe('startup list', () => {
  it.each([
    // elevated, [hive, title, pressable], note shown
    [false, [['HKCU', 'Disable', true], ['HKLM', 'Requires administrator', false], ['FolderAll', 'Requires administrator', false], ['Folder', 'Disable', true]], true],
    [true, [['HKCU', 'Disable', true], ['HKLM', 'Disable', true], ['FolderAll', 'Enable', true], ['Folder', 'Disable', true]], false],
    ['fails', [['HKCU', 'Disable', true], ['HKLM', 'Requires administrator', false], ['FolderAll', 'Requires administrator', false], ['Folder', 'Disable', true]], true],
  ] as const)('elevated %s: which switches work, their titles and the note', async (elevated, switches, note) => {
    await open(MIXED, elevated);
    await waitFor(() => expect(screen.queryByText(NOTE) !== null).toBe(note));
    const names: Record<string, string> = { HKCU: 'Steam', HKLM: 'Steam', FolderAll: 'Updater', Folder: 'Notes' };
    for (const [hive, title, pressable] of switches) {
      const button = toggle(names[hive]!, hive);
      expect(button.title, hive).toBe(title);
      expect(button.disabled, hive).toBe(!pressable);
    }
  });

  it('shows the hive chips, amber for system entries, and marks disabled rows', async () => {
    await open(MIXED);
    const chips = screen.getAllByTestId('startup-row').map((row) =>
      [...row.querySelectorAll('.chip')].map((chip) => `${chip.textContent} ${chip.className}`),
    );
    expect(chips).toEqual([
      ['USER chip chip-grey'],
      ['SYSTEM chip chip-amber'],
      ['SYSTEM FOLDER chip chip-amber', 'DISABLED chip chip-red'],
      ['FOLDER chip chip-grey'],
    ]);
    expect(rowOf('Updater', 'FolderAll').className).toContain('startup-row-off');
    expect(toggle('Updater', 'FolderAll').getAttribute('aria-checked')).toBe('false');
    expect(screen.getByText('"C:\\Program Files\\Notes\\Notes.exe" --tray')).toBeTruthy();
  });

  it('heads the list with its length and the disabled count', async () => {
    const twelve = Array.from({ length: 12 }, (_, i) => program(`App ${i}`, 'HKCU', i % 4 !== 0));
    await open(twelve, true);
    expect(screen.getByText('12 programs · 3 disabled')).toBeTruthy();
    expect(screen.queryByText(NOTE)).toBeNull();
  });

  it('reads while the listing is pending, then says when it is empty', async () => {
    const listing = deferred<StartupProgram[]>();
    await open(() => listing.promise);
    expect(screen.getByText('Reading startup entries…')).toBeTruthy();
    listing.resolve([]);
    expect(await screen.findByText('No startup programs found.')).toBeTruthy();
    expect(screen.getByText('0 programs · 0 disabled')).toBeTruthy();
    expect(screen.queryByText('Reading startup entries…')).toBeNull();
  });

  it('reports a failed listing in place of the loading text', async () => {
    await open(() => {
      throw 'Access is denied.';
    });
    expect((await screen.findByText('Failed to read startup programs.')).className).toContain('tone-red');
    expect(screen.queryByText('Reading startup entries…')).toBeNull();
    expect(screen.queryByTestId('startup-row')).toBeNull();
  });

  it('reads the entries again each time the screen is opened', async () => {
    let answer = [program('Steam', 'HKCU')];
    const { mock, view } = await open(() => answer);
    await screen.findByText('1 programs · 0 disabled');
    view.unmount();
    answer = [program('Steam', 'HKCU', false), program('Discord', 'HKCU')];
    render(<StartupScreen />);
    expect(await screen.findByText('2 programs · 1 disabled')).toBeTruthy();
    expect(mock.callsOf('list_startup_programs')).toHaveLength(2);
    expect(mock.callsOf('is_elevated')).toHaveLength(2);
  });
});

describe('switching an entry', () => {
  it('sends the opposite state, holds the switch while it runs, then flips only that hive and name', async () => {
    const change = deferred<null>();
    const { mock } = await open(MIXED, true, { set_startup_enabled: () => change.promise });
    fireEvent.click(toggle('Steam', 'HKCU'));
    fireEvent.click(toggle('Steam', 'HKCU'));
    expect(mock.callsOf('set_startup_enabled')).toEqual([{ name: 'Steam', hive: 'HKCU', enabled: false }]);
    await waitFor(() => expect(toggle('Steam', 'HKCU').disabled).toBe(true));
    expect(toggle('Steam', 'HKLM').disabled).toBe(false);

    change.resolve(null);
    await waitFor(() => expect(toggle('Steam', 'HKCU').getAttribute('aria-checked')).toBe('false'));
    expect(toggle('Steam', 'HKCU').title).toBe('Enable');
    expect(toggle('Steam', 'HKCU').disabled).toBe(false);
    expect(toggle('Steam', 'HKLM').getAttribute('aria-checked')).toBe('true');
    expect(screen.getByText('4 programs · 2 disabled')).toBeTruthy();

    fireEvent.click(toggle('Updater', 'FolderAll'));
    await waitFor(() => expect(mock.callsOf('set_startup_enabled').at(-1)).toEqual({ name: 'Updater', hive: 'FolderAll', enabled: true }));
  });

  it('leaves a switch where it was when the change fails', async () => {
    const { mock } = await open(MIXED, false, {
      set_startup_enabled: () => {
        throw 'Set startup enabled: Access is denied.';
      },
    });
    fireEvent.click(toggle('Notes', 'Folder'));
    await waitFor(() => expect(toggle('Notes', 'Folder').disabled).toBe(false));
    expect(mock.callsOf('set_startup_enabled')).toHaveLength(1);
    expect(toggle('Notes', 'Folder').getAttribute('aria-checked')).toBe('true');
    expect(screen.getByText('4 programs · 1 disabled')).toBeTruthy();

    fireEvent.click(toggle('Steam', 'HKLM'));
    expect(mock.callsOf('set_startup_enabled')).toHaveLength(1);
  });
});
