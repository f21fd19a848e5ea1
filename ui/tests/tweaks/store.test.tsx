import { act, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Catalogue } from '../../src/catalogue/types';
import { LOG_LIMIT } from '../../src/tweaks/activity-log';
import { SELECTIONS_KEY } from '../../src/tweaks/states';
import { useTweakStore, type TweakStore } from '../../src/tweaks/store';
import { deferred, installMockBridge } from '../support/mock-bridge';

const catalogue = { a: { name: 'A' }, b: { name: 'B' } } as unknown as Catalogue;

let store: TweakStore;
function Harness() {
  store = useTweakStore(catalogue);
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

  it('takes a non-empty saved log over lines made before it arrived, then saves each change a second later', async () => {
    const loaded = deferred<string[]>();
    const mock = installMockBridge({ load_log: () => loaded.promise });
    render(<Harness />);
    const loading = store.loadLog();
    act(() => store.addLog('made before the load'));
    await advance(2000);
    expect(mock.callsOf('save_log')).toEqual([]);

    await act(async () => {
      loaded.resolve(['[09:00:00] Complete']);
      await loading;
    });
    expect(store.log).toEqual(['[09:00:00] Complete']);
    await advance(2000);
    expect(mock.callsOf('save_log')).toEqual([]);

    act(() => store.addLog('Applying 1 tweaks…'));
    await advance(999);
    expect(mock.callsOf('save_log')).toEqual([]);
    await advance(1);
    expect(mock.callsOf('save_log')).toEqual([{ entries: [store.log[0], '[09:00:00] Complete'] }]);
    expect(store.log[0]).toMatch(/^\[.+\] Applying 1 tweaks…$/);
  });

  it('keeps at most 200 lines, dropping the oldest', async () => {
    installMockBridge();
    render(<Harness />);
    act(() => {
      for (let i = 1; i <= LOG_LIMIT + 1; i += 1) store.addLog(`line ${i}`);
    });
    expect(store.log).toHaveLength(200);
    expect(store.log[0]).toMatch(/line 201$/);
    expect(store.log[199]).toMatch(/line 2$/);
  });
});
