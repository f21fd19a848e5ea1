import { act, render, waitFor } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { builtInCatalogue } from '../../src/catalogue/builtin';
import { TWEAKS_CACHE_KEY } from '../../src/catalogue/refresh';
import type { Catalogue } from '../../src/catalogue/types';
import { App } from '../../src/shell/App';
import { SELECTIONS_KEY } from '../../src/tweaks/states';
import { useTweakStore, type TweakStore } from '../../src/tweaks/store';
import { installMockBridge } from '../support/mock-bridge';

const entry = (name: string, more: Record<string, unknown> = {}) => ({
  name,
  description: `${name}.`,
  category: 'privacy',
  tags: [],
  impact: 'low',
  risk: 'safe',
  compatibility: 'all',
  requires_admin: false,
  ...more,
});
const builtIn = { a: entry('A'), b: entry('B'), h: entry('H', { hidden: true }) } as unknown as Catalogue;
const served = { b: entry('B2'), c: entry('C'), secret: entry('Secret', { hidden: true }) };
const signed = (catalogue: unknown, signature = 'untrusted comment: served\nRWQ...') => ({
  catalogue: typeof catalogue === 'string' ? catalogue : JSON.stringify(catalogue),
  signature,
});
const cache = (value: unknown) => localStorage.setItem(TWEAKS_CACHE_KEY, typeof value === 'string' ? value : JSON.stringify(value));

let store: TweakStore;
function Harness({ catalogue = builtIn }: { catalogue?: Catalogue }) {
  store = useTweakStore(catalogue);
  return null;
}

async function launch() {
  await act(() => store.loadCachedCatalogue());
  await act(() => store.refreshCatalogue());
}

describe('catalogue in use at launch', () => {
  it('is the built-in one less its hidden entries when there is no cache and no service', async () => {
    const mock = installMockBridge();
    render(<Harness catalogue={builtInCatalogue} />);
    await launch();
    expect(Object.keys(store.tweaks)).toHaveLength(81);
    expect(store.tweaks).not.toHaveProperty('restore_point');
    expect(store.tweaks).not.toHaveProperty('delete_temp_files');
    expect(Object.keys(store.states)).toEqual(Object.keys(store.tweaks));
    expect(mock.callsOf('verify_catalogue')).toEqual([]);
    expect(mock.callsOf('fetch_catalogue')).toHaveLength(1);
  });

  it('is the cached one when it parses and still verifies, hidden entries dropped and the saved queue kept', async () => {
    const cached = signed({ a: entry('A'), d: entry('D'), h2: entry('H2', { hidden: true }) }, 'cached signature');
    cache(cached);
    localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ d: true }));
    const mock = installMockBridge({ verify_catalogue: () => true });
    render(<Harness />);
    await act(() => store.loadCachedCatalogue());
    expect(mock.callsOf('verify_catalogue')).toEqual([cached]);
    expect(Object.keys(store.tweaks)).toEqual(['a', 'd']);
    expect(store.states.d).toEqual({ enabled: true, status: 'idle' });
    expect(store.states).not.toHaveProperty('h2');
  });

  it.each<[string, () => void, () => unknown]>([
    ['a cache that is not JSON', () => cache('{"catalogue": '), () => true],
    ['a cached catalogue that is not JSON', () => cache(signed('{"a": ')), () => true],
    ['a cached catalogue that is not an object', () => cache(signed([entry('A')])), () => true],
    ['a cached signature that does not verify', () => cache(signed({ z: entry('Z') })), () => false],
    ['a verification that fails', () => cache(signed({ z: entry('Z') })), () => { throw 'verify failed'; }],
  ])('ignores %s and keeps the built-in one', async (_, setUp, verify) => {
    setUp();
    const before = localStorage.getItem(TWEAKS_CACHE_KEY);
    installMockBridge({ verify_catalogue: verify });
    render(<Harness />);
    await act(() => store.loadCachedCatalogue());
    expect(Object.keys(store.tweaks)).toEqual(['a', 'b']);
    expect(localStorage.getItem(TWEAKS_CACHE_KEY)).toBe(before);
  });
});

describe('catalogue refresh', () => {
  it.each<[string, () => unknown]>([
    ['is refused by the core (bad signature, HTTP error, time-out)', () => { throw 'Catalogue refresh failed: HTTP 503'; }],
    ['answers a text that is not JSON', () => signed('<html>maintenance</html>')],
    ['answers a JSON value that is not an object', () => signed('[1, 2]')],
    ['answers no catalogue at all', () => null],
  ])('changes nothing when the service %s', async (_, answer) => {
    const cached = signed({ a: entry('A'), b: entry('B') }, 'old signature');
    cache(cached);
    installMockBridge({ verify_catalogue: () => true, fetch_catalogue: answer });
    render(<Harness />);
    await launch();
    expect(Object.keys(store.tweaks)).toEqual(['a', 'b']);
    expect(store.tweaks.b!.name).toBe('B');
    expect(Object.keys(store.states)).toEqual(['a', 'b']);
    expect(localStorage.getItem(TWEAKS_CACHE_KEY)).toBe(JSON.stringify(cached));
  });

  it('caches a verified catalogue and puts it in use: new ids unqueued, missing ids gone from the lists with their states kept', async () => {
    const answer = signed(served, 'served signature');
    installMockBridge({ fetch_catalogue: () => answer });
    render(<Harness />);
    act(() => store.setStates((states) => ({ ...states, a: { enabled: true, status: 'error', error: 'boom' } })));
    await launch();

    expect(JSON.parse(localStorage.getItem(TWEAKS_CACHE_KEY)!)).toEqual(answer);
    expect(Object.keys(store.tweaks)).toEqual(['b', 'c']);
    expect(store.tweaks.b!.name).toBe('B2');
    expect(store.states).toEqual({
      a: { enabled: true, status: 'error', error: 'boom' },
      b: { enabled: false, status: 'idle' },
      c: { enabled: false, status: 'idle' },
    });
  });
});

describe('catalogue at launch in the page', () => {
  it('scans against the cached catalogue and refreshes once per page load', async () => {
    cache(signed({ x: entry('X', { definition_version: 5 }) }));
    const mock = installMockBridge({
      verify_catalogue: () => true,
      get_applied_tweaks: () => ['x'],
      get_stale_tweaks: () => [],
    });
    render(<App catalogue={builtIn} />);
    await waitFor(() => expect(mock.callsOf('get_stale_tweaks')).toHaveLength(1));
    expect(mock.callsOf('get_stale_tweaks')).toEqual([{ items: [{ id: 'x', definition_version: 5 }] }]);
    await waitFor(() => expect(mock.callsOf('send_telemetry_ping')).toHaveLength(1));
    expect(mock.callsOf('fetch_catalogue')).toHaveLength(1);
  });
});
