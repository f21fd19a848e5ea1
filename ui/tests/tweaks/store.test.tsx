import { act, render, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Catalogue } from '../../src/catalogue/types';
import { SELECTIONS_KEY } from '../../src/tweaks/states';
import { useTweakStore, type TweakStore } from '../../src/tweaks/store';
import { deferred, installMockBridge } from '../support/mock-bridge';

const catalogue = { a: { name: 'A' }, b: { name: 'B' } } as unknown as Catalogue;

let store: TweakStore;
function Harness() {
  store = useTweakStore(localStorage, undefined, catalogue);
  return null;
}

const advance = (ms: number) => act(() => {
  vi.advanceTimersByTime(ms);
});

describe('tweak store', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('starts from the saved queue and writes a burst of changes once, 500 ms after the last', async () => {
    localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ b: true }));
    installMockBridge();
    render(<Harness />);
    expect(store.states).toEqual({ a: { enabled: false, status: 'idle' }, b: { enabled: true, status: 'idle' } });
    await advance(600);

    const write = vi.spyOn(Storage.prototype, 'setItem');
    for (let i = 0; i < 10; i += 1) {
      act(() => store.toggle('a'));
      await advance(40);
    }
    // The last change was 40 ms ago.
    await advance(459);
    expect(write).not.toHaveBeenCalled();
    await advance(1);
    expect(write).toHaveBeenCalledTimes(1);
    expect(JSON.parse(String(write.mock.calls[0]![1]))).toEqual({ a: false, b: true });
  });
});

describe('activity log', () => {
  it('shows the log the core keeps: read at launch, then replaced by each change the core sends', async () => {
    const mock = installMockBridge({}, { log: ['[09:00:00] Complete'] });
    render(<Harness />);
    expect(store.log).toEqual([]);
    await act(() => store.loadLog());
    expect(store.log).toEqual(['[09:00:00] Complete']);
    act(() => mock.emit('activity-log', { lines: ['[09:05:00] ✓ Alpha', '[09:00:00] Complete'] }));
    expect(store.log).toEqual(['[09:05:00] ✓ Alpha', '[09:00:00] Complete']);

    act(() => store.clearLog());
    await waitFor(() => expect(store.log).toEqual([]));
    expect(mock.callsOf('clear_log')).toEqual([{}]);
    expect(mock.calls.map(({ cmd }) => cmd)).toEqual(['load_log', 'clear_log']);
  });

  it('keeps a newer change over a read that was answered after it, and keeps the log when a read fails', async () => {
    const read = deferred<string[]>();
    const mock = installMockBridge({ load_log: () => read.promise });
    render(<Harness />);
    const loading = store.loadLog();
    act(() => mock.emit('activity-log', { lines: ['[09:05:00] newer'] }));
    await act(async () => {
      read.resolve(['[09:00:00] older']);
      await loading;
    });
    expect(store.log).toEqual(['[09:05:00] newer']);

    mock.handle({ load_log: () => { throw 'unreadable'; } });
    await act(() => store.loadLog());
    expect(store.log).toEqual(['[09:05:00] newer']);
  });
});
