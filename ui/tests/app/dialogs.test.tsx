import { fireEvent, screen, within } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import type { DialogState, ProgressState, ReviewState } from '../../src/store/dialog-state';
import { DialogLayer } from '../../src/app/dialogs/DialogLayer';
import { progressPercent, progressStatusLine, progressTitle } from '../../src/app/dialogs/progress-text';
import { renderWithStore, testStore } from '../support/app-store';
import { deferred, installMockBridge } from '../support/mock-bridge';

const review: ReviewState = {
  ids: ['telemetry', 'location'],
  selectedCount: 2,
  adminCount: 2,
  rebootCount: 0,
  warnings: [],
  restoreStatus: 'A Windows restore point will be created before tweaks apply.',
  restoreTone: 'create',
  preview: [],
};

const progress = (over: Partial<ProgressState> = {}): ProgressState => ({
  phase: 'tweaks',
  operation: 'apply',
  total: 3,
  currentName: '',
  items: [],
  ...over,
});

/** Opens the dialog in a store of its own; `onClose` hears when the layer closes it. */
function open(dialog: DialogState, onClose: () => unknown = vi.fn()) {
  const store = testStore({ initial: { ui: { dialog } } });
  store.subscribe(() => {
    if (store.get().ui.dialog.kind === 'none') onClose();
  });
  renderWithStore(store, <DialogLayer />);
  return onClose as ReturnType<typeof vi.fn>;
}

describe('dialog layer', () => {
  it('closes the review dialog on a backdrop press, not on a press inside its panel, and applies nothing', () => {
    const onApply = vi.fn();
    const onClose = open({ kind: 'review', review, onApply });
    fireEvent.click(screen.getByText('Review Before Applying'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('dialog-backdrop'));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onApply).not.toHaveBeenCalled();
  });

  it('"Apply Now" closes the review dialog and hands over its ids', () => {
    const onApply = vi.fn();
    const onClose = open({ kind: 'review', review, onApply });
    fireEvent.click(screen.getByText('Apply Now'));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onApply).toHaveBeenCalledWith(['telemetry', 'location']);
  });

  it('keeps the progress dialog open on a backdrop press; only "Done" closes it', () => {
    const onClose = open({ kind: 'progress', progress: progress({ phase: 'done', applied: 3, failed: 0 }) });
    fireEvent.click(screen.getByTestId('dialog-backdrop'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('Done'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('offers no "Done" while a batch runs', () => {
    open({ kind: 'progress', progress: progress({ currentName: 'Disable Telemetry' }) });
    expect(screen.queryByText('Done')).toBeNull();
    expect(screen.getByText('⟳ Disable Telemetry')).toBeTruthy();
    expect(screen.getByText('0 / 3')).toBeTruthy();
  });
});

describe('what will change', () => {
  const applyScript = '\nSet-Service DiagTrack -StartupType Disabled\nStop-Service DiagTrack\n';
  const items = [
    { id: 'telemetry', name: 'Disable Telemetry' },
    { id: 'location', option: 'strict', name: 'Disable Location Tracking - Strict' },
  ];
  const value = (name: string, current: string | null, next: string | null, unchanged = false) => ({
    path: 'HKLM:\\SOFTWARE\\Policies\\DataCollection',
    name,
    type: 'DWord',
    current,
    current_type: current === null ? '' : 'REG_DWORD',
    new: next,
    unchanged,
    problem: null,
  });
  const preview = (id: string, values: ReturnType<typeof value>[], script: string, more = {}) => ({
    id,
    values,
    runs_script: script !== '',
    needs_admin: true,
    restarts_explorer: false,
    needs_reboot: false,
    script,
    ...more,
  });

  it('lists each value as current → new and the script read-only, once the core has read them', async () => {
    const answer = deferred();
    const mock = installMockBridge({ preview_tweaks: () => answer.promise });
    open({ kind: 'review', review: { ...review, preview: items }, onApply: vi.fn() });
    expect(screen.getByText('Reading the current values…')).toBeTruthy();
    // The core resolves each tweak from its id and option; the names stay on the page.
    expect(mock.callsOf('preview_tweaks')).toEqual([{ items: [{ id: 'telemetry' }, { id: 'location', option: 'strict' }] }]);

    answer.resolve([
      preview('telemetry', [value('AllowTelemetry', null, '0'), value('MaxTelemetry', '0', '0', true)], applyScript),
      preview('location', [value('Location', '1', null)], '', { needs_reboot: true }),
    ]);
    const [telemetry, location] = await screen.findAllByTestId('review-change');
    expect(within(telemetry!).getByText('Disable Telemetry')).toBeTruthy();
    const changes = (article: HTMLElement) =>
      within(article).getAllByTestId('review-value').map((row) => row.querySelector('.review-value-change')!.textContent);
    expect(changes(telemetry!)).toEqual(['absent→0 (REG_DWORD)', '0 (REG_DWORD)→unchanged']);
    expect(changes(location!)).toEqual(['1 (REG_DWORD)→delete']);
    expect(within(location!).getByText('Reboot')).toBeTruthy();

    const script = within(telemetry!).getByRole('region', { name: 'Script of Disable Telemetry' });
    expect(script.tagName).toBe('PRE');
    expect(script.textContent).toBe('Set-Service DiagTrack -StartupType Disabled\nStop-Service DiagTrack');
    expect(script.getAttribute('contenteditable')).toBeNull();
    expect(within(location!).queryByRole('region')).toBeNull();
  });

  it('shows the core\'s error in place of the list', async () => {
    installMockBridge({ preview_tweaks: () => { throw 'registry unreadable'; } });
    open({ kind: 'review', review: { ...review, preview: items }, onApply: vi.fn() });
    expect(await screen.findByText('registry unreadable')).toBeTruthy();
  });
});

describe('no restore point', () => {
  it('says so in amber with the reason, and waits for "Stop" or "Go on without one"', () => {
    const onRestoreChoice = vi.fn();
    const restoreMissing = { reason: 'WARNING: System Restore is turned off by Group Policy.' };
    open({ kind: 'progress', progress: progress({ phase: 'restore', total: 2, restoreMissing }), onRestoreChoice });
    expect(screen.getByText('Windows made no restore point').className).toBe('tone-amber');
    expect(screen.getByText(restoreMissing.reason)).toBeTruthy();
    expect(screen.getByText('Apply the 2 tweaks without a restore point?')).toBeTruthy();
    expect(screen.queryByText('Done')).toBeNull();
    fireEvent.click(screen.getByText('Stop'));
    fireEvent.click(screen.getByText('Go on without one'));
    expect(onRestoreChoice.mock.calls).toEqual([[false], [true]]);
  });
});

describe('progress texts', () => {
  const items = [
    { id: 'a', name: 'A', status: 'done', error: null },
    { id: 'b', name: 'B', status: 'error', error: '[b] registry: Access is denied. (os error 5)' },
    { id: '__explorer_restart__', name: 'Restart Explorer', status: 'done', error: null },
  ];
  it.each<[string, Partial<ProgressState>, string, string, number]>([
    ['restore', { phase: 'restore' }, 'Preparing your system…', 'Creating Windows System Restore Point…', 0],
    ['apply under way', { items: items.slice(0, 1), currentName: 'B' }, 'Applying optimisations...', '⟳ B', 33],
    ['undo under way', { operation: 'undo', items: items.slice(0, 2) }, 'Undoing optimisations...', '', 67],
    // The Explorer restart is a line of the list, not a tweak applied.
    ['apply done', { phase: 'done', items: [items[0]!, items[2]!], applied: 1, failed: 0 }, 'All done!', '1 applied', 100],
    ['apply done with a failure', { phase: 'done', items, applied: 1, failed: 1 }, 'Completed with errors', '1 applied, 1 failed', 100],
    ['undo done', { phase: 'done', operation: 'undo', items: items.slice(0, 1), failed: 0 }, 'All done!', '1 undone', 100],
  ])('%s', (_, over, title, status, percent) => {
    const state = progress(over);
    expect([progressTitle(state), progressStatusLine(state), progressPercent(state)]).toEqual([title, status, percent]);
  });
});
