import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Catalogue } from '../../src/catalogue/types';
import { createAppStore } from '../../src/store/store';
import { clearLog, followActivityLog, keepQueueCompatible, loadLog, saveQueueChanges, toggle } from '../../src/store/tweaks';
import { SELECTIONS_KEY } from '../../src/tweaks/states';
import { testStore } from '../support/app-store';
import { deferred, installMockBridge } from '../support/mock-bridge';
import { entry, info } from './../tweaks/rules/fixtures';

const catalogue = { a: { name: 'A' }, b: { name: 'B' } } as unknown as Catalogue;

describe('store', () => {
  it('tells its listeners of a change that changes something, and only then', () => {
    const store = createAppStore({ storage: localStorage });
    const heard = vi.fn();
    const stop = store.subscribe(heard);
    store.update('ui', { screen: 'dashboard', search: '' });
    expect(heard).not.toHaveBeenCalled();
    const before = store.get();
    store.update('ui', { search: 'dvr' });
    expect(heard).toHaveBeenCalledTimes(1);
    // A new state, the untouched slices shared with the old one.
    expect(store.get().ui.search).toBe('dvr');
    expect(before.ui.search).toBe('');
    expect(store.get().tweaks).toBe(before.tweaks);
    stop();
    store.update('ui', { search: '' });
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe('queue', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('starts from the saved queue and writes a burst of changes once, 500 ms after the last', () => {
    localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ b: true }));
    const store = testStore({ catalogue });
    saveQueueChanges(store);
    expect(store.get().tweaks.states).toEqual({ a: { enabled: false, status: 'idle' }, b: { enabled: true, status: 'idle' } });

    const write = vi.spyOn(Storage.prototype, 'setItem');
    for (let i = 0; i < 10; i += 1) {
      toggle(store, 'a');
      vi.advanceTimersByTime(40);
    }
    // The last change was 40 ms ago.
    vi.advanceTimersByTime(459);
    expect(write).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(write).toHaveBeenCalledTimes(1);
    expect(JSON.parse(String(write.mock.calls[0]![1]))).toEqual({ a: false, b: true });
  });

  it('takes out of the queue what this PC cannot take once the facts are in, and a laptop-warned tweak only once', () => {
    localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ w11: true, usb: true, plain: true }));
    const store = testStore({
      catalogue: {
        w11: entry({ compatibility: 'windows_11' }),
        usb: entry({ laptop_warning: 'Drains the battery.' }),
        plain: entry(),
      },
    });
    keepQueueCompatible(store);
    const queued = () => Object.entries(store.get().tweaks.states).filter(([, s]) => s.enabled).map(([id]) => id);
    expect(queued()).toEqual(['w11', 'usb', 'plain']);
    store.update('machine', { systemInfo: info({ kernel_version: '19045' }), isLaptop: true });
    expect(queued()).toEqual(['plain']);
    // Queued again by hand on the same laptop: it stays.
    toggle(store, 'usb');
    store.update('machine', { systemInfoDone: true });
    expect(queued()).toEqual(['usb', 'plain']);
  });
});

describe('activity log', () => {
  it('shows the log the core keeps: read at launch, then replaced by each change the core sends', async () => {
    const mock = installMockBridge({}, { log: ['[09:00:00] Complete'] });
    const store = testStore();
    followActivityLog(store);
    expect(store.get().tweaks.log).toEqual([]);
    await loadLog(store);
    expect(store.get().tweaks.log).toEqual(['[09:00:00] Complete']);
    mock.emit('activity-log', { lines: ['[09:05:00] ✓ Alpha', '[09:00:00] Complete'] });
    expect(store.get().tweaks.log).toEqual(['[09:05:00] ✓ Alpha', '[09:00:00] Complete']);

    clearLog();
    await vi.waitFor(() => expect(store.get().tweaks.log).toEqual([]));
    expect(mock.callsOf('clear_log')).toEqual([{}]);
    expect(mock.calls.map(({ cmd }) => cmd)).toEqual(['load_log', 'clear_log']);
  });

  it('keeps a newer change over a read that was answered after it, and keeps the log when a read fails', async () => {
    const read = deferred<string[]>();
    const mock = installMockBridge({ load_log: () => read.promise });
    const store = testStore();
    followActivityLog(store);
    const loading = loadLog(store);
    mock.emit('activity-log', { lines: ['[09:05:00] newer'] });
    read.resolve(['[09:00:00] older']);
    await loading;
    expect(store.get().tweaks.log).toEqual(['[09:05:00] newer']);

    mock.handle({ load_log: () => { throw 'unreadable'; } });
    await loadLog(store);
    expect(store.get().tweaks.log).toEqual(['[09:05:00] newer']);
  });
});
