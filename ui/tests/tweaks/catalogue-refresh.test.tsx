import { render, waitFor } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import type { Catalogue } from '../../src/catalogue/types';
import { App } from '../../src/app/App';
import type { AppStore } from '../../src/store/store';
import { loadCatalogue, refreshCatalogue, setStates } from '../../src/store/tweaks';
import { SELECTIONS_KEY } from '../../src/tweaks/states';
import { testStore } from '../support/app-store';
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
const held = { a: entry('A'), b: entry('B') } as unknown as Catalogue;
const served = { b: entry('B2'), c: entry('C'), secret: entry('Secret', { hidden: true }) };
const answer = (tweaks: unknown, source = 'built-in') => ({ version: 3, source, tweaks });

let app: AppStore;
/** The tweaks slice as it is now. */
const store = {
  get tweaks() {
    return app.get().tweaks.catalogue;
  },
  get states() {
    return app.get().tweaks.states;
  },
  get catalogueLoaded() {
    return app.get().tweaks.catalogueLoaded;
  },
};
const fresh = () => {
  app = testStore();
};

describe('catalogue from the core', () => {
  it('is empty until the core answers, then the core’s, hidden entries dropped and the saved queue kept', async () => {
    localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ d: true }));
    installMockBridge({ get_catalogue: () => answer({ a: entry('A'), d: entry('D'), h: entry('H', { hidden: true }) }) });
    fresh();
    expect(store.tweaks).toEqual({});
    expect(store.catalogueLoaded).toBe(false);
    await loadCatalogue(app);
    expect(Object.keys(store.tweaks)).toEqual(['a', 'd']);
    expect(store.states).toEqual({ a: { enabled: false, status: 'idle' }, d: { enabled: true, status: 'idle' } });
    expect(store.catalogueLoaded).toBe(true);
  });

  it.each<[string, () => unknown]>([
    ['fails', () => { throw 'The Korvane core is not connected.'; }],
    ['answers no catalogue', () => null],
    ['answers tweaks that are not an object', () => answer([entry('A')])],
  ])('leaves the page empty but loaded when the read %s', async (_, read) => {
    installMockBridge({ get_catalogue: read });
    fresh();
    await loadCatalogue(app);
    expect(store.tweaks).toEqual({});
    expect(store.states).toEqual({});
    expect(store.catalogueLoaded).toBe(true);
  });
});

describe('catalogue refresh', () => {
  it.each<[string, () => unknown]>([
    ['refuses it (no service, bad signature, older version)', () => { throw 'Catalogue refresh failed: HTTP 503'; }],
    ['answers no catalogue', () => null],
  ])('changes nothing when the core %s', async (_, refresh) => {
    installMockBridge({ refresh_catalogue: refresh }, { catalogue: held });
    fresh();
    await loadCatalogue(app);
    await refreshCatalogue(app);
    expect(store.tweaks).toEqual(held);
    expect(Object.keys(store.states)).toEqual(['a', 'b']);
  });

  it('puts the refreshed catalogue in use: new ids unqueued, missing ids gone from the lists with their states kept', async () => {
    installMockBridge({ refresh_catalogue: () => answer(served, 'service') }, { catalogue: held });
    fresh();
    await loadCatalogue(app);
    setStates(app, (states) => ({ ...states, a: { enabled: true, status: 'error', error: 'boom' } }));
    await refreshCatalogue(app);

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
  it('reads the catalogue first, scans against it and refreshes once per page load, caching nothing', async () => {
    const mock = installMockBridge({}, { catalogue: { x: entry('X', { definition_version: 5 }) } as unknown as Catalogue, applied: ['x'] });
    render(<App />);
    await waitFor(() => expect(mock.callsOf('send_telemetry_ping')).toHaveLength(1));
    expect(mock.calls[0]!.cmd).toBe('get_catalogue');
    expect(mock.callsOf('launch_scan')).toEqual([{}]);
    expect(mock.callsOf('refresh_catalogue')).toEqual([{}]);
    expect(mock.callsOf('send_telemetry_ping')).toEqual([{ appliedTweaks: ['x'] }]);
    expect(Object.keys(localStorage).filter((key) => key.includes('catalogue') || key.includes('cache'))).toEqual([]);
  });
});
