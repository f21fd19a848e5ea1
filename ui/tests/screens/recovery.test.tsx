import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import type { RestorePoint } from '../../src/bridge/types';
import type { Catalogue } from '../../src/catalogue/types';
import { RecoveryScreen } from '../../src/screens/recovery/RecoveryScreen';
import { formatCreationTime } from '../../src/screens/recovery/recovery-text';
import type { AppStore, TweaksSlice } from '../../src/store/store';
import { followActivityLog } from '../../src/store/tweaks';
import { StoreProvider } from '../../src/store/use-store';
import type { TweakStates } from '../../src/tweaks/types';
import { renderWithStore, testStore } from '../support/app-store';
import { deferred, installMockBridge } from '../support/mock-bridge';
import { applied, entry, queued } from './optimiser-harness';

const TELEMETRY_KEY = 'HKLM:\\SOFTWARE\\Policies\\Microsoft\\Windows\\DataCollection';
const DVR_KEY = 'HKCU:\\System\\GameConfigStore';
const catalogue: Catalogue = {
  telemetry: entry('Disable Telemetry', {
    category: 'privacy',
    impact: 'medium',
    registry: [{ Path: TELEMETRY_KEY, Name: 'AllowTelemetry', Value: '0', Type: 'DWord', OriginalValue: '<RemoveEntry>' }],
  }),
  game_dvr: entry('Disable Game DVR', {
    impact: 'high',
    registry: [{ Path: DVR_KEY, Name: 'GameDVR_Enabled', Value: '0', Type: 'DWord', OriginalValue: '1' }],
  }),
  temp_files: entry('Clear Temporary Files', { category: 'system', impact: 'low', undoable: false }),
  restore_point: entry('Create Restore Point', { category: 'system', impact: 'low', undoable: false }),
};

interface Rendered {
  store: AppStore;
  states(): TweakStates;
  /** Leaves the screen and comes back to it, as the sidebar does. */
  reopen(): void;
}

/** The screen over the real store, with whatever core the test has installed. */
function renderRecovery(states: TweakStates = {}, drift: TweaksSlice['drift'] = {}): Rendered {
  const store = testStore({ catalogue, states, initial: { tweaks: { drift, ready: true } } });
  // As the launch does: the core's log changes are heard.
  followActivityLog(store);
  const view = renderWithStore(store, <RecoveryScreen />);
  const shown = (on: boolean) => <StoreProvider store={store}>{on && <RecoveryScreen />}</StoreProvider>;
  return {
    store,
    states: () => store.get().tweaks.states,
    reopen() {
      view.rerender(shown(false));
      view.rerender(shown(true));
    },
  };
}

const rowNames = () => screen.queryAllByTestId('applied-row').map((row) => row.querySelector('strong')!.textContent);
const search = (text: string) =>
  fireEvent.input(screen.getByPlaceholderText('Search applied changes...'), { target: { value: text } });

describe('applied changes', () => {
  it('lists applied catalogue tweaks in catalogue order with their undo or "Restore only"', async () => {
    const mock = installMockBridge({ get_change_journal: () => [] }, { catalogue, applied: ['game_dvr', 'telemetry', 'temp_files'] });
    renderRecovery({ game_dvr: applied, telemetry: applied, temp_files: applied, restore_point: queued, unknown_id: applied });
    expect(screen.getByTestId('applied-count').textContent).toBe('3 active, 2 individually undoable');
    expect(rowNames()).toEqual(['Disable Telemetry', 'Disable Game DVR', 'Clear Temporary Files']);
    const [telemetry, , tempFiles] = screen.getAllByTestId('applied-row');
    expect(within(telemetry!).getByText('privacy · medium impact')).toBeTruthy();
    expect(within(tempFiles!).getByText('Restore only')).toBeTruthy();
    expect(within(tempFiles!).queryByRole('button')).toBeNull();

    fireEvent.click(within(telemetry!).getByRole('button', { name: 'Undo' }));
    await waitFor(() => expect(rowNames()).toEqual(['Disable Game DVR', 'Clear Temporary Files']));
    expect(mock.callsOf('undo_tweak')).toEqual([{ tweakId: 'telemetry' }]);
    fireEvent.click(screen.getByRole('button', { name: 'Undo All' }));
    // Undo all takes every applied tweak that has an undo; the core skips the rest.
    await waitFor(() => expect(mock.callsOf('undo_tweaks_batch')).toEqual([{ items: [{ id: 'game_dvr' }] }]));
  });

  it('with only restore-protected changes there is no "Undo All" and every row is "Restore only"', () => {
    renderRecovery({ temp_files: applied, restore_point: applied });
    expect(screen.getByTestId('applied-count').textContent).toBe('2 active, 0 individually undoable');
    expect(screen.queryByRole('button', { name: 'Undo All' })).toBeNull();
    expect(screen.getAllByText('Restore only')).toHaveLength(2);
  });

  it('says so when nothing is applied', () => {
    renderRecovery({ telemetry: queued });
    expect(screen.getByText('No tweaks applied yet.')).toBeTruthy();
    expect(screen.getByTestId('applied-count').textContent).toBe('0 active, 0 individually undoable');
    expect(screen.queryByRole('button', { name: 'Undo All' })).toBeNull();
  });

  it.each<[string, string[] | string]>([
    ['TELE', ['Disable Telemetry']],
    ['   ', ['Disable Telemetry', 'Disable Game DVR', 'Clear Temporary Files']],
    ['game dvr', ['Disable Game DVR']],
    ['privacy', 'No results for "privacy".'],
  ])('searching %j', (text, expected) => {
    renderRecovery({ telemetry: applied, game_dvr: applied, temp_files: applied });
    search(text);
    if (typeof expected === 'string') expect(screen.getByText(expected)).toBeTruthy();
    else expect(rowNames()).toEqual(expected);
  });

  it('starts with an empty search each time the screen is opened', () => {
    const rendered = renderRecovery({ telemetry: applied, game_dvr: applied });
    search('tele');
    expect(rowNames()).toEqual(['Disable Telemetry']);
    rendered.reopen();
    expect((screen.getByPlaceholderText('Search applied changes...') as HTMLInputElement).value).toBe('');
    expect(rowNames()).toHaveLength(2);
  });
});

describe('drift and previous values', () => {
  const journalRecord = (tweakId: string, path: string, name: string, previous: string | null) => ({
    tweakId,
    path,
    name,
    previousType: previous === null ? null : 'REG_DWORD',
    previous,
    recordedAt: '2026-12-16T07:00:00Z',
  });

  it('marks the applied tweaks changed back by Windows and re-applies them as one batch', async () => {
    const mock = installMockBridge({ get_change_journal: () => [] }, { catalogue, applied: ['game_dvr', 'temp_files'], recorded: true });
    const drifted = { path: DVR_KEY, name: 'GameDVR_Enabled', expected: '0', expectedType: 'REG_DWORD', current: '1', currentType: 'REG_DWORD' };
    // Telemetry drifted too, but was undone since: it is neither listed nor re-applied.
    renderRecovery({ game_dvr: applied, temp_files: applied, telemetry: queued }, {
      game_dvr: [drifted],
      telemetry: [drifted],
    });
    expect(screen.getByTestId('drift-banner').textContent).toContain('⚠ 1 applied change was changed back by Windows.');
    const [dvr, tempFiles] = screen.getAllByTestId('applied-row');
    expect(within(dvr!).getByText('Changed back by Windows')).toBeTruthy();
    expect(within(dvr!).getByTestId('drift').textContent).toContain('GameDVR_Enabled is 1 (REG_DWORD); Korvane set 0 (REG_DWORD)');
    expect(within(tempFiles!).queryByTestId('drift')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Re-apply' }));
    await waitFor(() => expect(mock.callsOf('apply_tweaks_batch')).toEqual([{ items: [{ id: 'game_dvr' }], restorePoint: 'make' }]));
    // Applied again: no longer changed back.
    await waitFor(() => expect(screen.queryByTestId('drift-banner')).toBeNull());
  });

  it('shows no drift banner when nothing drifted', () => {
    installMockBridge({ get_change_journal: () => [] });
    renderRecovery({ game_dvr: applied });
    expect(screen.queryByTestId('drift-banner')).toBeNull();
    expect(screen.queryByText('Changed back by Windows')).toBeNull();
  });

  it('offers "Restore my previous value" only where the journal differs from what Undo writes, and restores it', async () => {
    const mock = installMockBridge(
      {
        get_change_journal: () => [
          journalRecord('telemetry', TELEMETRY_KEY, 'AllowTelemetry', '3'),
          journalRecord('game_dvr', DVR_KEY, 'GameDVR_Enabled', '1'),
        ],
      },
      { catalogue, applied: ['telemetry', 'game_dvr'] },
    );
    const rendered = renderRecovery({ telemetry: applied, game_dvr: applied });
    const [telemetry, dvr] = screen.getAllByTestId('applied-row');
    const restore = await within(telemetry!).findByRole('button', { name: 'Restore my previous value' });
    expect(restore.title).toContain(`${TELEMETRY_KEY}\\AllowTelemetry: 3 (REG_DWORD)`);
    expect(within(dvr!).queryByRole('button', { name: 'Restore my previous value' })).toBeNull();
    expect(within(telemetry!).getByTestId('previous-value').textContent).toBe('Before Korvane: AllowTelemetry 3 (REG_DWORD)');
    expect(within(dvr!).queryByTestId('previous-value')).toBeNull();

    fireEvent.click(restore);
    await waitFor(() => expect(rowNames()).toEqual(['Disable Game DVR']));
    // The core takes the values from its own journal; the page names the tweak only.
    expect(mock.callsOf('restore_previous_values')).toEqual([{ tweakId: 'telemetry' }]);
    expect(rendered.states().telemetry).toEqual({ enabled: false, status: 'idle' });
    // The journal is read again once the applied set has changed.
    await waitFor(() => expect(mock.callsOf('get_change_journal')).toHaveLength(2));
  });

  it('keeps a tweak whose previous values could not be restored in error, like a failed undo', async () => {
    installMockBridge({
      get_change_journal: () => [journalRecord('telemetry', TELEMETRY_KEY, 'AllowTelemetry', null), journalRecord('telemetry', TELEMETRY_KEY, 'Other', '5')],
      restore_previous_values: () => {
        throw '[telemetry] registry restore: Set Other: Access is denied. (os error 5)';
      },
    });
    const rendered = renderRecovery({ telemetry: applied });
    const restore = await screen.findByRole('button', { name: 'Restore my previous value' });
    expect(screen.getByTestId('previous-value').textContent).toBe('Before Korvane: Other 5 (REG_DWORD)');
    fireEvent.click(restore);
    await waitFor(() =>
      expect(rendered.states().telemetry).toEqual({
        enabled: true,
        status: 'error',
        error: '[telemetry] registry restore: Set Other: Access is denied. (os error 5)',
      }),
    );
  });
});

describe('System Restore panel and audit log', () => {
  it('asks the core whether a restore point is recorded each time the screen opens', async () => {
    const mock = installMockBridge({}, { catalogue });
    const rendered = renderRecovery();
    expect(screen.getByText('No Korvane restore point has been recorded in this session.')).toBeTruthy();
    mock.core.recorded = true;
    rendered.reopen();
    expect(await screen.findByText('A Korvane restore point is recorded for this PC.')).toBeTruthy();
    expect(mock.callsOf('is_restore_point_recorded')).toHaveLength(2);
  });

  it('shows the core\'s log, colouring each line by its first matching mark (✓, ✗, ⚠), and clears it there', async () => {
    const log = ['[10:00:04] Restore ⚠ skipped', '[10:00:03] ✗ ✓ Lime beats red', '[10:00:02] ⚠ ✗ Red beats amber', '[10:00:01] ↩ Plain'];
    const mock = installMockBridge({}, { catalogue, log });
    renderRecovery();
    const lines = await within(await screen.findByTestId('audit-lines')).findAllByRole('listitem');
    // Newest first.
    expect(lines.map((line) => [line.textContent, line.className])).toEqual([
      ['[10:00:04] Restore ⚠ skipped', 'tone-amber'],
      ['[10:00:03] ✗ ✓ Lime beats red', 'tone-lime'],
      ['[10:00:02] ⚠ ✗ Red beats amber', 'tone-red'],
      ['[10:00:01] ↩ Plain', 'tone-grey'],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    await waitFor(() => expect(screen.getByText('No activity yet.')).toBeTruthy());
    expect(mock.callsOf('clear_log')).toEqual([{}]);
  });

  it('reads the log again when the screen opens, so lines another process wrote show', async () => {
    const mock = installMockBridge({}, { catalogue, log: ['[10:00:00] Complete'] });
    const rendered = renderRecovery();
    expect(await screen.findByText('[10:00:00] Complete')).toBeTruthy();
    // `korvane apply` wrote to the log; this page heard nothing of it.
    mock.core.log.unshift('[10:05:00] ✓ Disable Telemetry');
    rendered.reopen();
    expect(await screen.findByText('[10:05:00] ✓ Disable Telemetry')).toBeTruthy();
  });
});

describe('creation time', () => {
  it.each([
    ['20250305140700.000000-000', '5 Mar 2025, 14:07'],
    ['202509300905', '30 Sep 2025, 09:05'],
    ['2025-03-05T14:07:00', '5 Mar 2025, 14:07'],
    ['20251305140700.000000-000', '20251305140700.000000-000'],
    ['2025030514', '2025030514'],
    ['yesterday', 'yesterday'],
  ])('%s is shown as %s', (text, shown) => {
    expect(formatCreationTime(text)).toBe(shown);
  });
});

const POINTS: RestorePoint[] = [
  { sequence_number: 41, description: 'Windows Update', creation_time: '20250301090000.000000-000' },
  { sequence_number: 43, description: 'Korvane System Restore Point', creation_time: '20250305140700.000000-000' },
  { sequence_number: 42, description: 'Installed "Tool" from C:\\Apps', creation_time: 'not a date' },
];

function openRestore(points: () => unknown = () => POINTS, restore: (args: unknown) => unknown = () => null) {
  const mock = installMockBridge({ get_restore_points: points, run_system_restore: restore });
  const rendered = renderRecovery();
  fireEvent.click(screen.getByRole('button', { name: 'Open Restore' }));
  return { mock, rendered, dialog: () => screen.getByRole('dialog', { name: 'System Restore' }) };
}

const restoreRows = () => screen.queryAllByTestId('restore-point');
const primary = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('restore dialog', () => {
  it('lists the points newest first, recommending Korvane\'s own', async () => {
    const listing = deferred<RestorePoint[]>();
    openRestore(() => listing.promise);
    expect(screen.getByText('Loading restore points…')).toBeTruthy();
    listing.resolve(POINTS);
    await waitFor(() => expect(restoreRows()).toHaveLength(3));
    const rows = restoreRows();
    expect(rows.map((row) => row.querySelector('strong')!.textContent)).toEqual([
      'Korvane System Restore Point',
      'Installed "Tool" from C:\\Apps',
      'Windows Update',
    ]);
    expect(within(rows[0]!).getByText('Recommended')).toBeTruthy();
    expect(within(rows[0]!).getByText('5 Mar 2025, 14:07')).toBeTruthy();
    expect(within(rows[1]!).getByText('not a date')).toBeTruthy();
    expect(within(rows[2]!).queryByText('Recommended')).toBeNull();
    expect(screen.queryByText('Loading restore points…')).toBeNull();
  });

  it.each<[string, () => unknown, string]>([
    ['a failed listing shows its error', () => Promise.reject('No restore points returned. Make sure Korvane is running as Administrator.'), 'No restore points returned. Make sure Korvane is running as Administrator.'],
    ['an empty list says so', () => [], 'No restore points found.'],
  ])('%s', async (_, points, text) => {
    openRestore(points);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(restoreRows()).toHaveLength(0);
  });

  it('asks twice, then restores the chosen point with both buttons disabled', async () => {
    const restoring = deferred<null>();
    const { mock } = openRestore(undefined, () => restoring.promise);
    await waitFor(() => expect(restoreRows()).toHaveLength(3));
    expect(primary('Restore to this Point').disabled).toBe(true);

    fireEvent.click(restoreRows()[0]!);
    expect(restoreRows()[0]!.getAttribute('aria-checked')).toBe('true');
    expect(screen.getByText(/Any system changes made after this restore point/)).toBeTruthy();
    fireEvent.click(primary('Restore to this Point'));
    expect(screen.getByText('Your PC will restart immediately. Save any open work before continuing.')).toBeTruthy();
    expect(screen.queryByText(/Any system changes made after/)).toBeNull();
    expect(mock.callsOf('run_system_restore')).toEqual([]);

    fireEvent.click(primary('Yes, Restart and Restore'));
    await waitFor(() => expect(primary('Restarting…').disabled).toBe(true));
    expect(primary('Cancel').disabled).toBe(true);
    expect(mock.callsOf('run_system_restore')).toEqual([{ sequenceNumber: 43 }]);
  });

  it('a failing restore shows its error and lets the user pick again', async () => {
    const { mock } = openRestore(undefined, () => {
      throw 'PowerShell exited with code 1: Restore point 42 not found';
    });
    await waitFor(() => expect(restoreRows()).toHaveLength(3));
    fireEvent.click(restoreRows()[1]!);
    fireEvent.click(primary('Restore to this Point'));
    fireEvent.click(primary('Yes, Restart and Restore'));
    expect(await screen.findByText('PowerShell exited with code 1: Restore point 42 not found')).toBeTruthy();
    expect(mock.callsOf('run_system_restore')).toEqual([{ sequenceNumber: 42 }]);
    expect(primary('Restore to this Point').disabled).toBe(false);
    expect(primary('Cancel').disabled).toBe(false);
    expect(restoreRows()).toHaveLength(3);
  });

  it('closes from the backdrop or Cancel in any state; reopening lists afresh with nothing selected', async () => {
    const restoring = deferred<null>();
    const { mock } = openRestore(undefined, () => restoring.promise);
    await waitFor(() => expect(restoreRows()).toHaveLength(3));
    fireEvent.click(restoreRows()[0]!);
    fireEvent.click(primary('Restore to this Point'));
    fireEvent.click(primary('Yes, Restart and Restore'));
    await screen.findByText('Restarting…');
    fireEvent.click(screen.getByTestId('dialog-backdrop'));
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Open Restore' }));
    await waitFor(() => expect(restoreRows()).toHaveLength(3));
    expect(mock.callsOf('get_restore_points')).toHaveLength(2);
    expect(restoreRows().every((row) => row.getAttribute('aria-checked') === 'false')).toBe(true);
    expect(primary('Restore to this Point').disabled).toBe(true);
    fireEvent.click(primary('Cancel'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
