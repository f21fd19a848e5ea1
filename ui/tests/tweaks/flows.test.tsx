import { act, waitFor } from '@testing-library/preact';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SystemInfo } from '../../src/bridge';
import type { Catalogue, CatalogueEntry } from '../../src/catalogue/types';
import type { DialogState, ProgressState, ReviewState } from '../../src/store/dialog-state';
import * as flowActions from '../../src/store/flows';
import { runLaunchScan } from '../../src/store/launch-scan';
import type { AppStore } from '../../src/store/store';
import * as tweakActions from '../../src/store/tweaks';
import { OPTIONS_KEY } from '../../src/tweaks/resolve';
import { testStore } from '../support/app-store';
import { builtInCatalogue } from '../support/builtin-catalogue';
import { deferred, installMockBridge, type CoreSetup } from '../support/mock-bridge';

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

let app: AppStore;
/** Each toast the store raises, as (text, type). */
const toast = vi.fn();

/** The flows and tweak actions bound to the store under test, with the tweaks slice read live. */
const flows = {
  applyBatch: (ids: string[]) => flowActions.applyBatch(app, ids),
  review: (ids: string[]) => flowActions.review(app, ids),
  runProfile: (profile: 'minimal' | 'recommended') => flowActions.runProfile(app, profile),
  undoAll: () => flowActions.undoAll(app),
};
const store = {
  get states() {
    return app.get().tweaks.states;
  },
  get applying() {
    return app.get().tweaks.applying;
  },
  get log() {
    return app.get().tweaks.log;
  },
  applyTweak: (id: string) => tweakActions.applyTweak(app, id),
  undoTweak: (id: string) => tweakActions.undoTweak(app, id),
  undoTweaksBatch: (ids: string[]) => tweakActions.undoTweaksBatch(app, ids),
  toggle: (id: string) => tweakActions.toggle(app, id),
  chooseOption: (id: string, option: string) => tweakActions.chooseOption(app, id, option),
  scan: () => runLaunchScan(app),
};
let dialog: DialogState;

function mount(tweaks: Catalogue = catalogue, info: Partial<SystemInfo> | null = null) {
  app = testStore({ catalogue: tweaks, initial: { machine: { systemInfo: info as SystemInfo | null } } });
  tweakActions.followActivityLog(app);
  dialog = app.get().ui.dialog;
  let lastToast = 0;
  app.subscribe(() => {
    const { ui } = app.get();
    dialog = ui.dialog;
    for (const { id, msg, type } of ui.toasts.filter(({ id }) => id > lastToast)) {
      toast(msg, type);
      lastToast = id;
    }
  });
}

/** The simulated core over the same catalogue as the page. */
const core = (setup: CoreSetup = {}, handlers: Parameters<typeof installMockBridge>[0] = {}) =>
  installMockBridge(handlers, { catalogue, ...setup });

const progress = () => (dialog as { kind: 'progress'; progress: ProgressState }).progress;
const review = () => (dialog as { kind: 'review'; review: ReviewState }).review;
const batchArgs = (mock: ReturnType<typeof core>) => mock.callsOf('apply_tweaks_batch');

describe('batch apply', () => {
  beforeEach(() => toast.mockReset());

  it('asks the core for the batch by id, shows its answer, and shows the log the core wrote', async () => {
    const mock = core();
    mount();
    await act(() => flows.applyBatch(['a', 'b', 'c']));
    expect(batchArgs(mock)).toEqual([{ items: [{ id: 'a' }, { id: 'b' }, { id: 'c' }], restorePoint: 'make' }]);
    expect(progress()).toMatchObject({ phase: 'done', applied: 3, failed: 0, currentName: '' });
    expect(progress().items.map((item) => item.name)).toEqual(['Alpha', 'Bravo', 'Charlie']);
    expect(store.applying).toBe(false);
    expect(['a', 'b', 'c'].map((id) => store.states[id])).toEqual(Array(3).fill({ enabled: true, status: 'applied' }));
    // The page writes no line: what it shows is what the core sent.
    expect(store.log).toEqual(mock.core.log);
    expect(store.log.at(-1)).toBe('[10:00:00] Creating restore point…');

    // The core now holds the record: the next batch opens on its tweaks.
    await act(() => flows.applyBatch(['sealed']));
    expect(batchArgs(mock)).toHaveLength(2);
    expect(progress()).toMatchObject({ phase: 'done', applied: 1 });
  });

  it('follows the core: the restore phase until the point is made, then a line per tweak', async () => {
    const answer = deferred();
    const mock = core({}, { apply_tweaks_batch: () => answer.promise });
    mount();
    let running!: Promise<void>;
    act(() => {
      running = flows.applyBatch(['a', 'b']);
    });
    await waitFor(() => expect(batchArgs(mock)).toHaveLength(1));
    expect(progress().phase).toBe('restore');
    act(() => mock.emit('restore-point', { status: 'creating', reason: null }));
    expect(progress().phase).toBe('restore');
    act(() => mock.emit('restore-point', { status: 'made', reason: null }));
    expect(progress()).toMatchObject({ phase: 'tweaks', items: [] });
    act(() => mock.emit('tweak-progress', { id: 'a', index: 0, total: 2, status: 'applying', error: null }));
    expect(progress().currentName).toBe('Alpha');
    act(() => mock.emit('tweak-progress', { id: 'a', index: 0, total: 2, status: 'done', error: null }));
    expect(progress()).toMatchObject({ currentName: '', items: [{ name: 'Alpha', status: 'done', error: null }] });

    await act(async () => {
      answer.resolve({
        outcome: 'done',
        results: [['a', null], ['b', null]],
        skipped: [],
        applied: 2,
        failed: 0,
        restore_point: { status: 'made', reason: null },
      });
      await running;
    });
    expect(progress()).toMatchObject({ phase: 'done', applied: 2, failed: 0 });
  });

  it.each<[string, CoreSetup]>([
    ['the process is not elevated', { elevated: false }],
    ['the creation fails', { windows: { fails: 'Checkpoint-Computer failed' } }],
  ])('goes on with the tweaks when %s', async (_, setup) => {
    const mock = core(setup);
    mount();
    await act(() => flows.applyBatch(['a']));
    expect(batchArgs(mock)).toHaveLength(1);
    expect(progress()).toMatchObject({ phase: 'done', applied: 1 });
    expect(store.states.a).toEqual({ enabled: true, status: 'applied' });
  });

  it('keeps a failed tweak queued with its error and ends "with errors"', async () => {
    core({ recorded: true, failures: { b: '[b] registry: Access is denied. (os error 5)' } });
    mount();
    act(() => store.toggle('b'));
    await act(() => flows.applyBatch(['a', 'b', 'c']));
    expect(store.states.b).toEqual({ enabled: true, status: 'error', error: '[b] registry: Access is denied. (os error 5)' });
    expect(progress()).toMatchObject({ phase: 'done', applied: 2, failed: 1 });
    expect(progress().items[1]).toEqual({ id: 'b', name: 'Bravo', status: 'error', error: '[b] registry: Access is denied. (os error 5)' });
  });

  it('shows a batch call that fails as a whole against every tweak and stops running', async () => {
    core({ recorded: true }, { apply_tweaks_batch: () => { throw 'Apply worker failed: out of memory'; } });
    mount();
    await act(() => flows.applyBatch(['a', 'b']));
    expect(store.states.a).toEqual({ enabled: false, status: 'error', error: 'Apply worker failed: out of memory' });
    expect(store.states.b).toMatchObject({ status: 'error', error: 'Apply worker failed: out of memory' });
    expect(progress()).toMatchObject({ phase: 'done', applied: 0, failed: 2 });
    expect(store.applying).toBe(false);
  });

  it.each([
    ['stops', false],
    ['goes on', true],
  ])('when Windows made no restore point, says why, waits and %s as the user chooses', async (_, goOn) => {
    const reason = 'System Restore is turned off by Group Policy.';
    const mock = core({ windows: { makesNone: reason } });
    mount();
    let running!: Promise<void>;
    act(() => {
      running = flows.applyBatch(['a', 'b']);
    });
    await waitFor(() => expect(progress().restoreMissing).toEqual({ reason }));
    expect(progress().phase).toBe('restore');
    expect(store.states.a).toEqual({ enabled: false, status: 'idle' });
    expect(store.applying).toBe(false);

    await act(async () => {
      (dialog as { onRestoreChoice(goOn: boolean): void }).onRestoreChoice(goOn);
      await running;
    });
    const items = [{ id: 'a' }, { id: 'b' }];
    if (goOn) {
      expect(batchArgs(mock)).toEqual([
        { items, restorePoint: 'make' },
        { items, restorePoint: 'skip' },
      ]);
      expect(progress()).toMatchObject({ phase: 'done', applied: 2 });
    } else {
      expect(batchArgs(mock)).toEqual([{ items, restorePoint: 'make' }]);
      expect(dialog.kind).toBe('none');
      expect(toast).toHaveBeenCalledWith('Nothing was applied.', 'info');
      expect(store.states.a).toEqual({ enabled: false, status: 'idle' });
    }
  });

  it('says there is nothing to apply when the page or the core finds nothing this PC can take', async () => {
    // "ghost" is in the page's catalogue but not in the core's, which skips it.
    const mock = core();
    mount({ ...catalogue, ghost: entry('Ghost') }, WINDOWS_10);
    await act(() => flows.applyBatch(['w11']));
    expect(batchArgs(mock)).toEqual([]);
    await act(() => flows.applyBatch(['ghost']));
    expect(batchArgs(mock)).toEqual([{ items: [{ id: 'ghost' }], restorePoint: 'make' }]);
    expect(toast.mock.calls).toEqual([
      ['No compatible optimisations are selected for this PC.', 'info'],
      ['No compatible optimisations are selected for this PC.', 'info'],
    ]);
    expect(dialog.kind).toBe('none');
    expect(store.states.ghost).toEqual({ enabled: false, status: 'idle' });
    expect(store.applying).toBe(false);
  });

  it('ends on the answer when the reply comes before the events (serve mode sends them apart)', async () => {
    // The core answered; its progress events are still on the way and arrive after the batch.
    const results = [['a', null], ['b', '[b] registry: Access is denied. (os error 5)']];
    core({ recorded: true }, {
      apply_tweaks_batch: () => ({ outcome: 'done', results, skipped: [], applied: 1, failed: 1, restore_point: null }),
    });
    mount();
    await act(() => flows.applyBatch(['a', 'b']));
    expect(progress()).toMatchObject({ phase: 'done', applied: 1, failed: 1 });
    expect(progress().items).toEqual([
      { id: 'a', name: 'Alpha', status: 'done', error: null },
      { id: 'b', name: 'Bravo', status: 'error', error: '[b] registry: Access is denied. (os error 5)' },
    ]);
  });

  it('names the Explorer restart and ignores progress once the batch is over', async () => {
    const mock = core({ recorded: true }, {
      apply_tweaks_batch: () => {
        mock.emit('tweak-progress', { id: 'a', index: 0, total: 1, status: 'done', error: null });
        mock.emit('tweak-progress', { id: '__explorer_restart__', index: 1, total: 1, status: 'done', error: null });
        const results = [['a', null], ['__explorer_restart__', null]];
        return { outcome: 'done', results, skipped: [], applied: 2, failed: 0, restore_point: { status: 'recorded', reason: null } };
      },
    });
    mount();
    await act(() => flows.applyBatch(['a']));
    expect(progress().items.map((item) => item.name)).toEqual(['Alpha', 'Restart Explorer']);
    act(() => mock.emit('tweak-progress', { id: 'b', index: 0, total: 1, status: 'done', error: null }));
    act(() => mock.emit('restore-point', { status: 'creating', reason: null }));
    expect(progress()).toMatchObject({ phase: 'done', items: [{}, {}] });
  });
});

describe('review before applying', () => {
  it.each<[string, CoreSetup, string, string]>([
    ['a restore point is recorded', { recorded: true }, 'ready', 'A Korvane restore point has already been created.'],
    ['elevated', {}, 'create', 'A Windows restore point will be created before tweaks apply.'],
    ['not elevated', { elevated: false }, 'admin', 'Run as Administrator to create restore protection before applying.'],
  ])('when %s', async (_, setup, tone, text) => {
    core(setup);
    mount(catalogue, WINDOWS_10);
    await act(() => flows.review(['a', 'b', 'c', 'w11']));
    expect(review()).toMatchObject({
      ids: ['a', 'b', 'c'],
      selectedCount: 3,
      adminCount: 2,
      rebootCount: 1,
      restoreTone: tone,
      restoreStatus: text,
      preview: [
        { id: 'a', name: 'Alpha' },
        { id: 'b', name: 'Bravo' },
        { id: 'c', name: 'Charlie' },
      ],
    });
    expect(review().warnings.map(({ id, warning }) => [id, warning.kind])).toEqual([
      ['b', 'reboot'],
      ['c', 'moderate'],
    ]);
  });

  it('counts failed checks as not elevated and nothing recorded, and opens nothing for incompatible ids', async () => {
    const refuse = () => {
      throw 'no';
    };
    const mock = core({}, { is_elevated: refuse, is_restore_point_recorded: refuse });
    mount(catalogue, WINDOWS_10);
    await act(() => flows.review(['w11']));
    expect(dialog.kind).toBe('none');
    expect(mock.callsOf('is_elevated')).toEqual([]);
    await act(() => flows.review(['a']));
    expect(review().restoreTone).toBe('admin');
  });
});

describe('options', () => {
  it("sends the chosen option's id, in the batch and on Retry, and reviews it under its own name", async () => {
    const id = 'regional_language_preset';
    const mock = installMockBridge({}, { recorded: true, failures: { [id]: 'script failed' } });
    mount(builtInCatalogue);
    act(() => store.chooseOption(id, 'au'));
    expect(JSON.parse(localStorage.getItem(OPTIONS_KEY)!)).toEqual({ [id]: 'au' });

    await act(() => flows.review([id]));
    expect(review().preview).toEqual([{ id, option: 'au', name: 'Keyboard & Date Format - AU' }]);
    await act(() => flows.applyBatch([id]));
    expect(store.states[id]).toEqual({ enabled: false, status: 'error', error: 'script failed' });
    mock.handle({ apply_tweak: () => `${id}: applied` });
    await act(() => store.applyTweak(id));

    expect(batchArgs(mock)).toEqual([{ items: [{ id, option: 'au' }], restorePoint: 'make' }]);
    expect(mock.callsOf('apply_tweak')).toEqual([{ tweakId: id, option: 'au' }]);
    expect(store.states[id]).toEqual({ enabled: false, status: 'applied' });
  });

  it('asks for a tweak without options by its id alone on Retry, and keeps the core\'s error', async () => {
    const mock = core({ failures: { a: '[a] registry: Access is denied. (os error 5)' } });
    mount();
    await act(() => store.applyTweak('a'));
    expect(mock.callsOf('apply_tweak')).toEqual([{ tweakId: 'a' }]);
    expect(store.states.a).toEqual({ enabled: false, status: 'error', error: '[a] registry: Access is denied. (os error 5)' });
  });
});

describe('undo', () => {
  beforeEach(() => toast.mockReset());

  async function withApplied(ids: string[], setup: CoreSetup = {}, handlers: Parameters<typeof installMockBridge>[0] = {}) {
    const mock = core({ applied: ids, ...setup }, handlers);
    mount();
    await act(() => store.scan());
    return mock;
  }

  it('undoes every applied, undoable tweak and reports the counts', async () => {
    const mock = await withApplied(['a', 'sealed', 'c'], { failures: { c: 'undo script failed' } });
    await act(() => flows.undoAll());
    expect(mock.callsOf('undo_tweaks_batch')).toEqual([{ items: [{ id: 'a' }, { id: 'c' }] }]);
    expect(store.states.a).toEqual({ enabled: false, status: 'idle' });
    expect(store.states.c).toEqual({ enabled: true, status: 'error', error: 'undo script failed' });
    expect(store.states.sealed!.status).toBe('applied');
    expect(progress()).toMatchObject({ phase: 'done', operation: 'undo', applied: 1, failed: 1 });
    expect(progress().items.map(({ name, status }) => [name, status])).toEqual([
      ['Alpha', 'done'],
      ['Charlie', 'error'],
    ]);
    expect(toast).toHaveBeenCalledWith('Undid 1 tweaks, 1 failed', 'info');
    expect(store.log).toEqual(mock.core.log);
  });

  it('leaves applied what the core skipped', async () => {
    // The page shows "c" applied; the core's records no longer hold it.
    const mock = await withApplied(['a', 'c']);
    mock.core.applied.delete('c');
    await act(() => flows.undoAll());
    expect(store.states.a).toEqual({ enabled: false, status: 'idle' });
    expect(store.states.c).toEqual({ enabled: true, status: 'applied' });
    expect(toast).toHaveBeenCalledWith('Undid 1 tweaks', 'success');
  });

  it('marks every tweak failed when the undo call fails as a whole', async () => {
    await withApplied(['a', 'c'], {}, { undo_tweaks_batch: () => { throw 'The Korvane core is not connected.'; } });
    let pairs: unknown;
    await act(async () => {
      pairs = await store.undoTweaksBatch(['a', 'c']);
    });
    expect(pairs).toEqual([['a', 'The Korvane core is not connected.'], ['c', 'The Korvane core is not connected.']]);
    expect(store.states.a).toMatchObject({ status: 'error', error: 'The Korvane core is not connected.' });
    expect(store.applying).toBe(false);
  });

  it.each([
    ['succeeds', {}, { enabled: false, status: 'idle' }, ['Undone: Alpha', 'info']],
    ['fails', { failures: { a: 'denied' } }, { enabled: true, status: 'error', error: 'denied' }, ['Failed: Alpha', 'error']],
  ])('one tweak: when the core %s', async (_, setup, state, shown) => {
    const mock = await withApplied(['a'], setup);
    await act(() => store.undoTweak('a'));
    expect(mock.callsOf('undo_tweak')).toEqual([{ tweakId: 'a' }]);
    expect(store.states.a).toEqual(state);
    expect(toast).toHaveBeenCalledWith(...shown);
  });
});

describe('profiles', () => {
  it('says so when the profile has nothing left to apply', async () => {
    toast.mockReset();
    core();
    mount(catalogue);
    await act(() => flows.runProfile('minimal'));
    expect(toast).toHaveBeenCalledWith('Minimal profile is already applied for this PC.', 'info');
    expect(app.get().ui.screen).toBe('dashboard');
  });
});
