import { describe, expect, it } from 'vitest';
import type { LaunchScan } from '../../src/bridge';
import type { Catalogue, CatalogueEntry } from '../../src/catalogue/types';
import { runLaunchScan } from '../../src/store/launch-scan';
import { SELECTIONS_KEY } from '../../src/tweaks/states';
import { testStore } from '../support/app-store';
import { installMockBridge } from '../support/mock-bridge';

const entry = (name: string, more: Partial<CatalogueEntry> = {}) =>
  ({ name, description: '', category: 'privacy', tags: [], impact: 'low', risk: 'safe', compatibility: 'all', requires_admin: true, ...more }) as CatalogueEntry;

const catalogue: Catalogue = {
  plain: entry('Plain'),
  versioned: entry('Versioned', { definition_version: 2 }),
  old_llmnr: entry('Disable LLMNR', { deprecated: true, auto_restore_deprecated: true, definition_version: 3 }),
  old_changed: entry('Old, changed since', { deprecated: true, auto_restore_deprecated: true }),
  queued: entry('Queued'),
  keyboard: entry('Keyboard', { options: [{ id: 'us', label: 'US' }, { id: 'uk', label: 'UK' }] }),
};

const value = { path: 'HKCU:\\X', name: 'V', expected: '0', expectedType: 'REG_DWORD', current: '1', currentType: 'REG_DWORD' };

const NOTHING: LaunchScan = { applied: [], options: {}, deprecated: [], stale: [], drift: [] };

/** Runs the scan over a fresh store (with "queued" on the saved queue); counts the store's changes. */
async function scan(answer: Partial<LaunchScan> | (() => never)) {
  const mock = installMockBridge({ launch_scan: typeof answer === 'function' ? answer : () => ({ ...NOTHING, ...answer }) });
  localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ queued: true }));
  const store = testStore({ catalogue });
  let changes = 0;
  store.subscribe(() => (changes += 1));
  await runLaunchScan(store);
  return { mock, tweaks: store.get().tweaks, changes };
}

describe('launch scan', () => {
  it('takes applied, restored deprecated, stale, options and drift from one request into one change of the store', async () => {
    const { mock, tweaks, changes } = await scan({
      // The restored deprecated tweak is no longer among the applied ones.
      applied: ['plain', 'versioned', 'queued', 'keyboard', 'not_in_catalogue'],
      options: { keyboard: 'uk', not_in_catalogue: 'x' },
      deprecated: [{ id: 'old_llmnr', error: null, left_alone: [] }, { id: 'old_changed', error: null, left_alone: ['Value'] }],
      stale: ['versioned'],
      drift: [{ id: 'queued', values: [value] }, { id: 'plain', values: [] }],
    });
    expect(mock.calls.map(({ cmd }) => cmd)).toEqual(['launch_scan']);
    expect(changes).toBe(1);
    expect(tweaks.ready).toBe(true);
    expect(tweaks.states).toEqual({
      plain: { enabled: true, status: 'applied' },
      versioned: { enabled: false, status: 'idle' },
      old_llmnr: { enabled: false, status: 'idle' },
      old_changed: { enabled: false, status: 'idle' },
      queued: { enabled: true, status: 'applied' },
      keyboard: { enabled: true, status: 'applied' },
    });
    // The option a tweak was applied with is the one in force; unknown ids are left out.
    expect(tweaks.options).toEqual({ keyboard: 'uk' });
    expect(tweaks.drift).toEqual({ queued: [value] });
  });

  it('keeps a failed deprecated restore applied-with-error and ignores ids the catalogue lacks', async () => {
    const { tweaks } = await scan({
      applied: ['old_llmnr'],
      deprecated: [
        { id: 'old_llmnr', error: '[old_llmnr] registry: Access is denied. (os error 5)' },
        { id: '__migration__', error: 'Deprecated restore worker failed: panicked' },
      ],
    });
    expect(tweaks.states.old_llmnr).toEqual({ enabled: true, status: 'error', error: '[old_llmnr] registry: Access is denied. (os error 5)' });
    expect(tweaks.states).not.toHaveProperty('__migration__');
  });

  it('ends quietly when the core cannot scan: nothing changes but the store becomes ready', async () => {
    const { tweaks, changes } = await scan(() => {
      throw 'registry unreadable';
    });
    expect(tweaks.ready).toBe(true);
    expect(changes).toBe(1);
    expect(tweaks.states.plain).toEqual({ enabled: false, status: 'idle' });
    expect(tweaks.states.queued).toEqual({ enabled: true, status: 'idle' });
    expect(tweaks.drift).toEqual({});
  });
});
