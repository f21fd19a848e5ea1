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
  keyboard: entry('Keyboard', { options: [{ id: 'us', label: 'US' }, { id: 'uk', label: 'UK' }] }),
};

async function scan() {
  let states: TweakStates = initialStates(catalogue, { queued: true });
  let drift: DriftReport[] | null = null;
  await runLaunchScan(catalogue, {
    setStates: (change) => (states = change(states)),
    // As the store answers: the option in force for an entry with options.
    optionOf: (id) => (id === 'keyboard' ? 'uk' : undefined),
    setDrift: (reports) => (drift = reports),
  });
  return { states, drift: drift as DriftReport[] | null };
}

describe('launch scan', () => {
  it('marks applied tweaks, restores deprecated ones and offers stale ones again', async () => {
    const mock = installMockBridge({
      get_applied_tweaks: () => ['plain', 'versioned', 'old_llmnr', 'not_in_catalogue'],
      restore_deprecated_tweaks: () => [{ id: 'old_llmnr', error: null }],
      get_stale_tweaks: () => ['versioned'],
    });
    const { states } = await scan();

    expect(states).toEqual({
      plain: { enabled: true, status: 'applied' },
      versioned: { enabled: false, status: 'idle' },
      old_llmnr: { enabled: false, status: 'idle' },
      queued: { enabled: true, status: 'idle' },
      keyboard: { enabled: false, status: 'idle' },
    });
    // The core finds the deprecated ones itself and logs what it did.
    expect(mock.callsOf('restore_deprecated_tweaks')).toEqual([{}]);
    // Deprecated and unversioned tweaks are not asked about.
    expect(mock.callsOf('get_stale_tweaks')).toEqual([{ items: [{ id: 'versioned' }] }]);
  });

  it('keeps a failed deprecated restore applied-with-error, and asks nothing when none is deprecated', async () => {
    installMockBridge({
      get_applied_tweaks: () => ['old_llmnr'],
      restore_deprecated_tweaks: () => [
        { id: 'old_llmnr', error: '[old_llmnr] registry: Access is denied. (os error 5)' },
        { id: '__migration__', error: 'Deprecated restore worker failed: panicked' },
      ],
    });
    const { states } = await scan();
    expect(states.old_llmnr).toEqual({ enabled: true, status: 'error', error: '[old_llmnr] registry: Access is denied. (os error 5)' });
    expect(states).not.toHaveProperty('__migration__');

    const mock = installMockBridge({ get_applied_tweaks: () => ['plain'] });
    await scan();
    expect(mock.callsOf('restore_deprecated_tweaks')).toEqual([]);
  });

  it.each([
    ['get_applied_tweaks', { get_applied_tweaks: () => { throw 'registry unreadable'; } }, { plain: 'idle' }],
    ['get_stale_tweaks', { get_applied_tweaks: () => ['plain', 'versioned'], get_stale_tweaks: () => { throw 'boom'; } }, { plain: 'applied', versioned: 'applied' }],
    ['check_drift', { get_applied_tweaks: () => ['plain'], check_drift: () => { throw 'boom'; } }, { plain: 'applied' }],
  ])('ends quietly when %s fails, keeping what was done', async (_, handlers, expected) => {
    installMockBridge(handlers);
    const { states } = await scan();
    for (const [id, status] of Object.entries(expected)) expect(states[id]!.status).toBe(status);
  });

  it('asks once which of the tweaks still applied were changed back, each with its option', async () => {
    const value = { path: 'HKCU:\\X', name: 'V', expected: '0', expectedType: 'REG_DWORD', current: '1', currentType: 'REG_DWORD' };
    const mock = installMockBridge({
      get_applied_tweaks: () => ['plain', 'versioned', 'old_llmnr', 'queued', 'keyboard', 'not_in_catalogue'],
      restore_deprecated_tweaks: () => [{ id: 'old_llmnr', error: null }],
      get_stale_tweaks: () => ['versioned'],
      check_drift: () => [{ id: 'queued', values: [value] }, { id: 'plain', values: [] }],
    });
    const { drift } = await scan();
    // Neither the restored, the stale nor the unknown one is checked.
    expect(mock.callsOf('check_drift')).toEqual([{ items: [{ id: 'plain' }, { id: 'queued' }, { id: 'keyboard', option: 'uk' }], logChanges: true }]);
    expect(drift).toEqual([{ id: 'queued', values: [value] }]);
  });
});
