import { act, render, waitFor } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SystemInfo } from '../../src/bridge';
import { builtInCatalogue } from '../../src/catalogue/builtin';
import type { Catalogue, CatalogueEntry } from '../../src/catalogue/types';
import { NO_DIALOG, type DialogState, type ProgressState, type ReviewState } from '../../src/shell/dialogs/dialog-state';
import { RESTORE_STATE_KEY, type TweakFlows } from '../../src/tweaks/flows';
import { OPTIONS_KEY } from '../../src/tweaks/resolve';
import { useTweakStore, type TweakStore } from '../../src/tweaks/store';
import { useTweakFlows } from '../../src/tweaks/use-flows';
import { useTweakRules } from '../../src/tweaks/use-rules';
import { installMockBridge } from '../support/mock-bridge';

const entry = (name: string, extra: Partial<CatalogueEntry> = {}): CatalogueEntry => ({
  name,
  description: `${name} description`,
  category: 'performance',
  tags: [],
  impact: 'high',
  risk: 'safe',
  compatibility: 'all',
  requires_admin: true,
  registry: [{ Path: 'HKLM:\\Software\\T', Name: name, Value: '1', Type: 'DWord', OriginalValue: '0' }],
  ...extra,
});

const catalogue: Catalogue = {
  a: entry('Alpha'),
  b: entry('Bravo', { requires_reboot: true }),
  c: entry('Charlie', { risk: 'moderate', requires_admin: false }),
  w11: entry('Eleven', { compatibility: 'windows_11' }),
  sealed: entry('Sealed', { undoable: false }),
};

const WINDOWS_10: Partial<SystemInfo> = { kernel_version: '19045', gpu_name: 'NVIDIA GeForce RTX 4070' };

let store: TweakStore;
let flows: TweakFlows;
let dialog: DialogState;
const toast = vi.fn();
const setScreen = vi.fn();
const setOptimizerTab = vi.fn();

function Harness({ tweaks, info }: { tweaks: Catalogue; info: Partial<SystemInfo> | null }) {
  const [current, setDialog] = useState<DialogState>(NO_DIALOG);
  dialog = current;
  store = useTweakStore(tweaks, localStorage, toast);
  const rules = useTweakRules(store.tweaks, store.states, info as SystemInfo | null, false);
  flows = useTweakFlows({ store, rules, dialog: current, setDialog, showToast: toast, setScreen, setOptimizerTab });
  return null;
}

function mount(tweaks: Catalogue = catalogue, info: Partial<SystemInfo> | null = null) {
  render(<Harness tweaks={tweaks} info={info} />);
}

/** Log messages oldest first, time stamps cut off. */
const messages = () => [...store.log].reverse().map((line) => line.replace(/^\[[^\]]+\] /, ''));
const progress = () => (dialog as { kind: 'progress'; progress: ProgressState }).progress;
const review = () => (dialog as { kind: 'review'; review: ReviewState }).review;

/** A core whose batch reports progress for each item and answers the given errors. */
function batchCore(errors: Record<string, string> = {}, elevated = true) {
  // Windows' list of restore points: empty at first (the core rejects an empty listing), one more per creation.
  const points: { sequence_number: number; description: string; creation_time: string }[] = [];
  const mock = installMockBridge({
    is_elevated: () => elevated,
    get_restore_points: () => {
      if (points.length === 0) throw 'No restore points returned. Make sure Korvane is running as Administrator.';
      return points;
    },
    create_restore_point: () => {
      points.push({ sequence_number: points.length + 1, description: 'Korvane System Restore Point', creation_time: '' });
      return '';
    },
    apply_tweaks_batch: ({ items }) => {
      const list = items as { id: string }[];
      list.forEach(({ id }, index) => {
        mock.emit('tweak-progress', { id, index, total: list.length, status: 'applying', error: null });
        const error = errors[id] ?? null;
        mock.emit('tweak-progress', { id, index, total: list.length, status: error ? 'error' : 'done', error });
      });
      return list.map(({ id }) => [id, errors[id] ?? null]);
    },
  });
  return mock;
}

describe('batch apply', () => {
  beforeEach(() => toast.mockReset());

  it('makes the restore point first on a fresh profile, then never again', async () => {
    const mock = batchCore();
    mount();
    await act(() => flows.applyBatch(['a', 'b', 'c']));
    expect(messages()).toEqual([
      'Creating restore point…',
      '✓ Restore point created',
      'Applying 3 tweaks…',
      '✓ Alpha',
      '✓ Bravo',
      '✓ Charlie',
      'Complete',
    ]);
    expect(localStorage.getItem(RESTORE_STATE_KEY)).toBe('created');
    expect(progress()).toMatchObject({ phase: 'done', applied: 3, failed: 0, currentName: '' });
    expect(progress().items.map((item) => item.name)).toEqual(['Alpha', 'Bravo', 'Charlie']);
    expect(store.applying).toBe(false);
    expect(['a', 'b', 'c'].map((id) => store.states[id])).toEqual(
      Array(3).fill({ enabled: true, status: 'applied' }),
    );

    await act(() => flows.applyBatch(['sealed']));
    expect(mock.callsOf('create_restore_point')).toHaveLength(1);
    expect(messages().slice(7)).toEqual(['Applying 1 tweaks…', '✓ Sealed', 'Complete']);
  });

  it.each([
    ['not elevated', false, null, '⚠ Restore point skipped — run Korvane as Administrator to enable this', 0],
    ['failing', true, 'Checkpoint-Computer failed', '⚠ Restore point failed — run as Administrator and try again', 1],
  ])('goes on with the batch when the restore point is %s', async (_, elevated, failure, line, attempts) => {
    const mock = batchCore({}, elevated);
    if (failure) mock.handle({ create_restore_point: () => { throw failure; } });
    mount();
    await act(() => flows.applyBatch(['a']));
    expect(messages().slice(0, 3)).toEqual(['Creating restore point…', line, 'Applying 1 tweaks…']);
    expect(mock.callsOf('create_restore_point')).toHaveLength(attempts);
    expect(mock.callsOf('apply_tweaks_batch')).toHaveLength(1);
    expect(localStorage.getItem(RESTORE_STATE_KEY)).toBeNull();
  });

  it('keeps a failed tweak queued with its error and ends "with errors"', async () => {
    localStorage.setItem(RESTORE_STATE_KEY, 'created');
    batchCore({ b: '[b] registry: Access is denied. (os error 5)' });
    mount();
    act(() => store.toggle('b'));
    await act(() => flows.applyBatch(['a', 'b', 'c']));
    expect(store.states.b).toEqual({ enabled: true, status: 'error', error: '[b] registry: Access is denied. (os error 5)' });
    expect(progress()).toMatchObject({ phase: 'done', applied: 2, failed: 1 });
    expect(progress().items[1]).toEqual({ name: 'Bravo', status: 'error', error: '[b] registry: Access is denied. (os error 5)' });
    expect(messages()).toContain('✗ Bravo: Failed to apply');
  });

  it('shows a batch call that fails as a whole against every tweak and stops running', async () => {
    localStorage.setItem(RESTORE_STATE_KEY, 'created');
    installMockBridge({ apply_tweaks_batch: () => { throw 'worker failed: out of memory'; } });
    mount();
    await act(() => flows.applyBatch(['a', 'b']));
    expect(store.states.a).toEqual({ enabled: false, status: 'error', error: 'worker failed: out of memory' });
    expect(store.states.b).toMatchObject({ status: 'error', error: 'worker failed: out of memory' });
    expect(progress()).toMatchObject({ phase: 'done', applied: 0, failed: 2 });
    expect(store.applying).toBe(false);
  });

  it.each([
    ['stops', false],
    ['goes on', true],
  ])('when Windows lists no new restore point, says so, waits and %s as the user chooses', async (_, goOn) => {
    const mock = batchCore();
    // Creation succeeds, but the list stays as it was: point 4 only.
    const listed = [{ sequence_number: 4, description: 'Windows Update', creation_time: '' }];
    mock.handle({ get_restore_points: () => listed, create_restore_point: () => '' });
    mount();
    let finished = false;
    let running!: Promise<void>;
    act(() => {
      running = flows.applyBatch(['a', 'b']).then(() => void (finished = true));
    });
    await waitFor(() => expect(progress().restoreMissing).toEqual({ reason: null }));
    expect(progress().phase).toBe('restore');
    expect(messages()).toEqual(['Creating restore point…', '⚠ No restore point was made — Windows added no restore point to its list.']);
    expect(mock.callsOf('apply_tweaks_batch')).toEqual([]);
    expect(finished).toBe(false);

    await act(async () => {
      (dialog as { onRestoreChoice(goOn: boolean): void }).onRestoreChoice(goOn);
      await running;
    });
    expect(localStorage.getItem(RESTORE_STATE_KEY)).toBeNull();
    if (goOn) {
      expect(messages().slice(2, 4)).toEqual(['Going on without a restore point', 'Applying 2 tweaks…']);
      expect(mock.callsOf('apply_tweaks_batch')).toHaveLength(1);
      expect(progress()).toMatchObject({ phase: 'done', applied: 2 });
    } else {
      expect(messages().slice(2)).toEqual(['Batch stopped — no restore point']);
      expect(mock.callsOf('apply_tweaks_batch')).toEqual([]);
      expect(dialog.kind).toBe('none');
      expect(toast).toHaveBeenCalledWith('Nothing was applied.', 'info');
      expect(store.states.a).toEqual({ enabled: false, status: 'idle' });
    }
  });

  it('calls nothing for a batch of incompatible tweaks', async () => {
    const mock = batchCore();
    mount(catalogue, WINDOWS_10);
    await act(() => flows.applyBatch(['w11']));
    expect(toast).toHaveBeenCalledWith('No compatible optimisations are selected for this PC.', 'info');
    expect(mock.callsOf('apply_tweaks_batch')).toEqual([]);
    expect(mock.callsOf('is_elevated')).toEqual([]);
    expect(dialog.kind).toBe('none');
  });

  it('names the Explorer restart and ignores progress once the batch is over', async () => {
    localStorage.setItem(RESTORE_STATE_KEY, 'created');
    const mock = installMockBridge({
      apply_tweaks_batch: () => {
        mock.emit('tweak-progress', { id: 'a', index: 0, total: 1, status: 'done', error: null });
        mock.emit('tweak-progress', { id: '__explorer_restart__', index: 1, total: 1, status: 'done', error: null });
        return [['a', null], ['__explorer_restart__', null]];
      },
    });
    mount();
    await act(() => flows.applyBatch(['a']));
    expect(progress().items.map((item) => item.name)).toEqual(['Alpha', 'Restart Explorer']);
    act(() => mock.emit('tweak-progress', { id: 'b', index: 0, total: 1, status: 'done', error: null }));
    expect(progress().items).toHaveLength(2);
  });
});

describe('review before applying', () => {
  it.each([
    ['a restore point is recorded', 'created', true, 'ready', 'A Korvane restore point has already been created.'],
    ['elevated', null, true, 'create', 'A Windows restore point will be created before tweaks apply.'],
    ['not elevated', null, false, 'admin', 'Run as Administrator to create restore protection before applying.'],
  ])('when %s', async (_, recorded, elevated, tone, text) => {
    if (recorded) localStorage.setItem(RESTORE_STATE_KEY, recorded);
    installMockBridge({ is_elevated: () => elevated });
    mount(catalogue, WINDOWS_10);
    await act(() => flows.review(['a', 'b', 'c', 'w11']));
    expect(review()).toMatchObject({
      ids: ['a', 'b', 'c'],
      selectedCount: 3,
      adminCount: 2,
      rebootCount: 1,
      restoreTone: tone,
      restoreStatus: text,
    });
    expect(review().warnings.map(({ id, warning }) => [id, warning.kind])).toEqual([
      ['b', 'reboot'],
      ['c', 'moderate'],
    ]);
  });

  it('counts a failed elevation check as not elevated and opens nothing for incompatible ids', async () => {
    const mock = installMockBridge({ is_elevated: () => { throw 'no'; } });
    mount(catalogue, WINDOWS_10);
    await act(() => flows.review(['w11']));
    expect(dialog.kind).toBe('none');
    expect(mock.callsOf('is_elevated')).toEqual([]);
    await act(() => flows.review(['a']));
    expect(review().restoreTone).toBe('admin');
  });
});

describe('options', () => {
  it('sends the chosen option under its own name and its id, in the batch and on Retry', async () => {
    localStorage.setItem(RESTORE_STATE_KEY, 'created');
    const id = 'regional_language_preset';
    const mock = batchCore({ [id]: 'script failed' });
    mock.handle({ apply_tweak: () => 'ok' });
    mount(builtInCatalogue);
    act(() => store.chooseOption(id, 'au'));
    expect(JSON.parse(localStorage.getItem(OPTIONS_KEY)!)).toEqual({ [id]: 'au' });
    await act(() => flows.applyBatch([id]));
    await act(() => store.applyTweak(id));

    const au = builtInCatalogue[id]!.options!.find((option) => option.id === 'au')!;
    const sent = [
      (mock.callsOf('apply_tweaks_batch')[0]!.items as { def: CatalogueEntry }[])[0]!.def,
      mock.callsOf('apply_tweak')[0]!.tweakDef as CatalogueEntry,
    ];
    for (const def of sent) {
      expect(def.name).toBe('Keyboard & Date Format - AU');
      expect(def.apply_script).toBe(au.apply_script);
    }
    // The core records the option beside the applied marker, where the command line reads it.
    expect(mock.callsOf('apply_tweaks_batch')[0]!.items).toEqual([{ id, def: sent[0], option: 'au' }]);
    expect(mock.callsOf('apply_tweak')[0]!.option).toBe('au');
    expect(store.states[id]).toEqual({ enabled: false, status: 'applied' });
    expect(messages().slice(-2)).toEqual(['→ Keyboard & Date Format', '✓ Keyboard & Date Format']);
  });
});

describe('undo', () => {
  beforeEach(() => toast.mockReset());

  async function withApplied(ids: string[], handlers: Parameters<typeof installMockBridge>[0]) {
    const mock = installMockBridge({ get_applied_tweaks: () => ids, ...handlers });
    mount();
    await act(() => store.scan());
    return mock;
  }

  it('undoes every applied, undoable tweak and reports the counts', async () => {
    const mock = await withApplied(['a', 'sealed', 'c'], {
      undo_tweaks_batch: ({ items }) =>
        (items as { id: string }[]).map(({ id }) => [id, id === 'c' ? 'undo script failed' : null]),
    });
    await act(() => flows.undoAll());
    expect((mock.callsOf('undo_tweaks_batch')[0]!.items as { id: string }[]).map(({ id }) => id)).toEqual(['a', 'c']);
    expect(store.states.a).toEqual({ enabled: false, status: 'idle' });
    expect(store.states.c).toEqual({ enabled: true, status: 'error', error: 'undo script failed' });
    expect(store.states.sealed!.status).toBe('applied');
    expect(progress()).toMatchObject({ phase: 'done', operation: 'undo', applied: 1, failed: 1 });
    expect(messages()).toEqual(['Undoing 2 tweaks...', 'Undone: Alpha', 'Failed to undo: Charlie', 'Undo complete with 1 failed']);
    expect(toast).toHaveBeenCalledWith('Undid 1 tweaks, 1 failed', 'info');
  });

  it('marks every tweak failed when the undo call fails as a whole', async () => {
    await withApplied(['a', 'c'], { undo_tweaks_batch: () => { throw 'worker failed: boom'; } });
    let pairs: unknown;
    await act(async () => {
      pairs = await store.undoTweaksBatch(['a', 'c']);
    });
    expect(pairs).toEqual([['a', 'worker failed: boom'], ['c', 'worker failed: boom']]);
    expect(store.states.a).toMatchObject({ status: 'error', error: 'worker failed: boom' });
    expect(messages().at(-1)).toBe('Batch undo failed: worker failed: boom');
    expect(store.applying).toBe(false);
  });

  it.each([
    ['succeeds', null, { enabled: false, status: 'idle' }, '✓ Undone: Alpha', ['Undone: Alpha', 'info']],
    ['fails', 'denied', { enabled: true, status: 'error', error: 'denied' }, '✗ Alpha: Failed to undo', ['Failed: Alpha', 'error']],
  ])('one tweak: when the core %s', async (_, failure, state, line, shown) => {
    await withApplied(['a'], {
      undo_tweak: () => {
        if (failure) throw failure;
        return 'ok';
      },
    });
    await act(() => store.undoTweak('a'));
    expect(store.states.a).toEqual(state);
    expect(messages()).toEqual(['↩ Alpha', line]);
    expect(toast).toHaveBeenCalledWith(...shown);
  });
});

describe('profiles', () => {
  it('says so when the profile has nothing left to apply', async () => {
    toast.mockReset();
    installMockBridge();
    mount(catalogue);
    await act(() => flows.runProfile('minimal'));
    expect(toast).toHaveBeenCalledWith('Minimal profile is already applied for this PC.', 'info');
    expect(setScreen).not.toHaveBeenCalled();
  });
});
