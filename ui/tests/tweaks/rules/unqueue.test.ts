import { describe, expect, it } from 'vitest';
import { builtInCatalogue } from '../../support/builtin-catalogue';
import type { Catalogue } from '../../../src/catalogue/types';
import {
  machineFacts,
  unqueueIncompatible,
  unqueueLaptopWarned,
  unqueueX3dExcluded,
} from '../../../src/tweaks/rules';
import type { TweakStates } from '../../../src/tweaks/types';
import { applied, entry, facts, idle, info, queued, statesFor } from './fixtures';

const failedQueued = { enabled: true, status: 'error', error: 'Access denied' } as const;

describe('unqueueIncompatible', () => {
  const catalogue: Catalogue = {
    ok: entry(),
    win11: entry({ compatibility: 'windows_11' }),
    win11_applied: entry({ compatibility: 'windows_11' }),
    win11_failed: entry({ compatibility: 'windows_11' }),
    hidden: entry({ hidden: true }),
  };
  const states: TweakStates = { ok: queued, win11: queued, win11_applied: applied, win11_failed: failedQueued, hidden: queued, gone: queued };

  it('unqueues queued tweaks that are incompatible or missing, keeping order and everything else', () => {
    const next = unqueueIncompatible(states, catalogue, facts({ windows11: false }));
    expect(next).toEqual({
      ok: queued,
      win11: idle,
      win11_applied: applied,
      win11_failed: { ...failedQueued, enabled: false },
      hidden: idle,
      gone: idle,
    });
    expect(Object.keys(next)).toEqual(Object.keys(states));
  });

  it.each([
    ['nothing to unqueue', facts(), { ok: queued, win11: queued }],
    ['no system information yet', machineFacts(null, false), states],
  ])('returns the same object with %s', (_case, machine, given) => {
    expect(unqueueIncompatible(given, catalogue, machine)).toBe(given);
  });

  it('on Windows 10 with an AMD card, unqueues the built-in Windows 11 and NVIDIA tweaks', () => {
    const bound = Object.keys(builtInCatalogue).filter((id) =>
      ['windows_11', 'nvidia'].includes(builtInCatalogue[id]!.compatibility),
    );
    const everything = statesFor(builtInCatalogue, Object.fromEntries(Object.keys(builtInCatalogue).map((id) => [id, queued])));
    const win10 = machineFacts(info({ kernel_version: '19045', gpu_name: 'AMD Radeon RX 6600' }), false);
    const next = unqueueIncompatible(everything, builtInCatalogue, win10);
    const unqueued = Object.keys(next).filter((id) => !next[id]!.enabled);
    const hidden = Object.keys(builtInCatalogue).filter((id) => builtInCatalogue[id]!.hidden || builtInCatalogue[id]!.deprecated);
    expect(new Set(unqueued)).toEqual(new Set([...bound, ...hidden]));
  });
});

describe('unqueueLaptopWarned', () => {
  const catalogue: Catalogue = {
    ok: entry(),
    costly: entry({ laptop_warning: 'Costs battery.' }),
    costly_applied: entry({ laptop_warning: 'Costs battery.' }),
  };

  it('unqueues queued tweaks with a laptop warning only', () => {
    expect(unqueueLaptopWarned({ ok: queued, costly: queued, costly_applied: applied }, catalogue)).toEqual({
      ok: queued,
      costly: idle,
      costly_applied: applied,
    });
  });

  it('returns the same object when none is queued', () => {
    const states: TweakStates = { ok: queued, costly: idle, costly_applied: applied };
    expect(unqueueLaptopWarned(states, catalogue)).toBe(states);
  });
});

describe('unqueueX3dExcluded', () => {
  it('unqueues the power plan and core parking, and nothing else', () => {
    const states: TweakStates = {
      high_performance_power_plan: queued,
      disable_cpu_core_parking: applied,
      disable_game_bar: queued,
    };
    expect(unqueueX3dExcluded(states)).toEqual({ ...states, high_performance_power_plan: idle });
  });

  it('returns the same object when neither is queued', () => {
    const states: TweakStates = { high_performance_power_plan: idle, disable_game_bar: queued };
    expect(unqueueX3dExcluded(states)).toBe(states);
  });
});
