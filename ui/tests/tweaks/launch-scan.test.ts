import { describe, expect, it } from 'vitest';
import type { DriftReport } from '../../src/bridge';
import type { Catalogue, CatalogueEntry } from '../../src/catalogue/types';
import { runLaunchScan } from '../../src/tweaks/launch-scan';
import { initialStates } from '../../src/tweaks/states';
import type { TweakStates } from '../../src/tweaks/types';
import { installMockBridge } from '../support/mock-bridge';

const entry = (name: string, more: Partial<CatalogueEntry> = {}) =>
  ({ name, description: '', category: 'privacy', tags: [], impact: 'low', risk: 'safe', compatibility: 'all', requires_admin: true, ...more }) as CatalogueEntry;

const catalogue: Catalogue = {
  plain: entry('Plain'),
  versioned: entry('Versioned', { definition_version: 2 }),
  old_llmnr: entry('Disable LLMNR', { deprecated: true, auto_restore_deprecated: true, definition_version: 3 }),
  queued: entry('Queued'),
};

async function scan() {
  let states: TweakStates = initialStates(catalogue, { queued: true });
  const log: string[] = [];
  let drift: DriftReport[] | null = null;
  await runLaunchScan(catalogue, {
    setStates: (change) => (states = change(states)),
    addLog: (m) => log.push(m),
    // As the store resolves: the entry with its chosen option folded in.
    resolved: (id) => catalogue[id] && { ...catalogue[id]!, name: `${catalogue[id]!.name} - resolved` },
    setDrift: (reports) => (drift = reports),
  });
  return { states, log, drift: drift as DriftReport[] | null };
}

describe('launch scan', () => {
  it('marks applied tweaks, restores deprecated ones and offers stale ones again', async () => {
    const mock = installMockBridge({
      get_applied_tweaks: () => ['plain', 'versioned', 'old_llmnr', 'not_in_catalogue'],
      restore_deprecated_tweaks: () => [{ id: 'old_llmnr', error: null }],
      get_stale_tweaks: () => ['versioned'],
    });
    const { states, log } = await scan();

    expect(states).toEqual({
      plain: { enabled: true, status: 'applied' },
      versioned: { enabled: false, status: 'idle' },
      old_llmnr: { enabled: false, status: 'idle' },
      queued: { enabled: true, status: 'idle' },
    });
    expect(log).toEqual(['Deprecated tweak restored to default: Disable LLMNR']);
    expect(mock.callsOf('restore_deprecated_tweaks')).toEqual([{ items: [{ id: 'old_llmnr', def: catalogue.old_llmnr }] }]);
    // Deprecated and unversioned tweaks are not asked about.
    expect(mock.callsOf('get_stale_tweaks')).toEqual([{ items: [{ id: 'versioned', definition_version: 2 }] }]);
  });

  it('keeps a failed deprecated restore applied-with-error and logs it by name or id', async () => {
    installMockBridge({
      get_applied_tweaks: () => ['old_llmnr'],
      restore_deprecated_tweaks: () => [
        { id: 'old_llmnr', error: '[old_llmnr] registry: Access is denied. (os error 5)' },
        { id: '__migration__', error: 'Deprecated restore worker failed: panicked' },
      ],
    });
    const { states, log } = await scan();
    expect(states.old_llmnr).toEqual({ enabled: true, status: 'error', error: '[old_llmnr] registry: Access is denied. (os error 5)' });
    expect(log).toEqual(['Deprecated restore failed: Disable LLMNR', 'Deprecated restore failed: __migration__']);
  });

  it.each([
    ['get_applied_tweaks', { get_applied_tweaks: () => { throw 'registry unreadable'; } }, { plain: 'idle' }],
    ['get_stale_tweaks', { get_applied_tweaks: () => ['plain', 'versioned'], get_stale_tweaks: () => { throw 'boom'; } }, { plain: 'applied', versioned: 'applied' }],
    ['check_drift', { get_applied_tweaks: () => ['plain'], check_drift: () => { throw 'boom'; } }, { plain: 'applied' }],
  ])('ends quietly when %s fails, keeping what was done', async (_, handlers, expected) => {
    installMockBridge(handlers);
    const { states, log } = await scan();
    for (const [id, status] of Object.entries(expected)) expect(states[id]!.status).toBe(status);
    expect(log).toEqual([]);
  });

  it('asks once which of the tweaks still applied were changed back, with their resolved definitions', async () => {
    const value = { path: 'HKCU:\\X', name: 'V', expected: '0', expectedType: 'REG_DWORD', current: '1', currentType: 'REG_DWORD' };
    const mock = installMockBridge({
      get_applied_tweaks: () => ['plain', 'versioned', 'old_llmnr', 'queued', 'not_in_catalogue'],
      restore_deprecated_tweaks: () => [{ id: 'old_llmnr', error: null }],
      get_stale_tweaks: () => ['versioned'],
      check_drift: () => [{ id: 'queued', values: [value] }, { id: 'plain', values: [] }],
    });
    const { log, drift } = await scan();
    // Neither the restored, the stale nor the unknown one is checked.
    expect(mock.callsOf('check_drift')).toEqual([
      { items: ['plain', 'queued'].map((id) => ({ id, def: { ...catalogue[id], name: `${catalogue[id]!.name} - resolved` } })) },
    ]);
    expect(drift).toEqual([{ id: 'queued', values: [value] }]);
    expect(log).toEqual(['Deprecated tweak restored to default: Disable LLMNR', '⚠ Changed back by Windows: Queued']);
  });
});
