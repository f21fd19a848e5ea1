import { describe, expect, it } from 'vitest';
import { builtInCatalogue } from '../../support/builtin-catalogue';
import type { Catalogue } from '../../../src/catalogue/types';
import {
  impactGroups,
  isQueued,
  machineFacts,
  queueAllAction,
  queueAllTargets,
  queuedCompatibleIds,
  searchIds,
  tabBadges,
  tabEntries,
  type OptimiserTab,
} from '../../../src/tweaks/rules';
import type { TweakState, TweakStates } from '../../../src/tweaks/types';
import { applied, entry, facts, idle, info, queued } from './fixtures';

describe('isQueued', () => {
  it.each<[TweakState | undefined, boolean]>([
    [undefined, false],
    [idle, false],
    [queued, true],
    [applied, false],
    [{ enabled: true, status: 'error', error: 'Access denied' }, true],
  ])('%j → %s', (state, expected) => {
    expect(isQueued(state)).toBe(expected);
  });
});

describe('tabEntries and tabBadges', () => {
  const catalogue: Catalogue = {
    perf: entry(),
    net: entry({ category: 'network' }),
    done: entry(),
    win11: entry({ compatibility: 'windows_11' }),
    pref: entry({ category: 'preferences' }),
    pref_done: entry({ category: 'preferences' }),
  };
  const states: TweakStates = { done: applied, pref_done: applied, net: queued };
  const profiles = { minimal: ['perf'], recommended: ['pref', 'perf'] };
  const windows10 = facts({ windows11: false });

  it.each<[OptimiserTab, string[]]>([
    ['minimal', ['perf']],
    // Catalogue order, whatever the profile list's order.
    ['recommended', ['perf', 'pref']],
    ['performance', ['perf', 'net']],
    ['preferences', ['pref']],
  ])('%s shows eligible, unapplied tweaks: %j', (tab, expected) => {
    expect(tabEntries(tab, catalogue, states, windows10, profiles)).toEqual(expected);
  });

  it('badges count the profile lists and the unapplied eligible tweaks of each kind', () => {
    expect(tabBadges(catalogue, states, windows10, profiles)).toEqual({
      minimal: 1,
      recommended: 2,
      performance: 2,
      preferences: 1,
    });
  });
});

describe('searchIds', () => {
  const catalogue: Catalogue = {
    named: entry({ name: 'Boost FPS Now' }),
    described: entry({ description: 'Raises fps in games.' }),
    tagged: entry({ tags: ['fps'] }),
    capital_tag: entry({ tags: ['Shader'] }),
    other: entry({ name: 'Other', tags: ['ram'] }),
  };
  const ids = Object.keys(catalogue);

  it.each([
    ['', ids],
    ['fps', ['named', 'described', 'tagged']],
    ['FPS', ['named', 'described', 'tagged']],
    ['Shader', []],
    ['shader', []],
    ['sha', []],
    ['RA', ['described', 'other']],
  ])('%j → %j', (search, expected) => {
    expect(searchIds(ids, catalogue, search)).toEqual(expected);
  });

  it('finds every fps-tagged tweak of the built-in catalogue with either case', () => {
    const ids = Object.keys(builtInCatalogue);
    const tagged = ids.filter((id) => builtInCatalogue[id]!.tags.includes('fps'));
    for (const search of ['fps', 'FPS']) {
      expect(searchIds(ids, builtInCatalogue, search)).toEqual(expect.arrayContaining(tagged));
    }
  });
});

describe('impactGroups', () => {
  it('groups high, medium then low, drops empty groups and unknown impacts', () => {
    const catalogue: Catalogue = {
      a: entry({ impact: 'low' }),
      b: entry({ impact: 'high' }),
      c: entry({ impact: 'extreme' }),
      d: entry({ impact: 'low' }),
    };
    expect(impactGroups(['a', 'b', 'c', 'd', 'missing'], catalogue)).toEqual([
      { impact: 'high', title: 'High Impact', tone: 'lime', ids: ['b'] },
      { impact: 'low', title: 'Low Impact', tone: 'grey', ids: ['a', 'd'] },
    ]);
  });
});

describe('queuedCompatibleIds', () => {
  it('keeps states order, puts always-first ahead, and skips what this machine cannot take', () => {
    const catalogue: Catalogue = {
      restore: entry({ always_first: true, undoable: false }),
      a: entry(),
      b: entry({ compatibility: 'nvidia' }),
      c: entry(),
    };
    const states: TweakStates = { c: queued, b: queued, a: applied, restore: queued, gone: queued };
    expect(queuedCompatibleIds(catalogue, states, facts({ nvidia: false }))).toEqual(['restore', 'c']);
  });
});

describe('queueAllTargets', () => {
  const catalogue: Catalogue = { a: entry(), costly: entry({ laptop_warning: 'Costs battery.' }) };

  it.each([
    [false, ['a', 'costly']],
    [true, ['a']],
  ])('on a laptop %s → %j', (laptop, expected) => {
    expect(queueAllTargets(['a', 'costly'], catalogue, laptop)).toEqual(expected);
  });

  it('on a built-in laptop with a battery, leaves out every tweak with a laptop warning', () => {
    const ids = Object.keys(builtInCatalogue);
    const targets = queueAllTargets(ids, builtInCatalogue, machineFacts(info({ battery_present: true }), true).laptop);
    expect(targets.filter((id) => builtInCatalogue[id]!.laptop_warning)).toEqual([]);
    expect(targets.length).toBeLessThan(ids.length);
  });
});

describe('queueAllAction', () => {
  const catalogue: Catalogue = {
    plain: entry({ name: 'Plain' }),
    reboots: entry({ name: 'Reboots', requires_reboot: true }),
    careful: entry({ name: 'Careful', show_warning: true, warning_text: 'Line one.\nLine two.' }),
  };
  const all = ['plain', 'reboots', 'careful'];

  it.each<[string, string[], TweakStates, unknown]>([
    ['an empty list', [], {}, { kind: 'queue', ids: [] }],
    ['all queued', all, { plain: queued, reboots: queued, careful: queued }, { kind: 'clear', ids: all }],
    ['nothing warned', ['plain'], {}, { kind: 'queue', ids: ['plain'] }],
    ['warned tweaks already queued', all, { reboots: queued, careful: queued }, { kind: 'queue', ids: all }],
    [
      'two warned tweaks not queued',
      all,
      { plain: queued },
      {
        kind: 'warn',
        ids: all,
        first: 'reboots',
        text:
          'Reboots: This tweak needs a Windows reboot before the change fully takes effect.\n\nCareful: Line one.\nLine two.',
      },
    ],
  ])('%s', (_case, targets, states, expected) => {
    expect(queueAllAction(targets, catalogue, states, facts())).toEqual(expected);
  });

  it('warns with the machine’s warning, not the entry’s alone', () => {
    const action = queueAllAction(['disable_game_bar'], builtInCatalogue, {}, machineFacts(info({ cpu_brand: '7800X3D' }), false));
    expect(action).toMatchObject({ kind: 'warn', first: 'disable_game_bar' });
  });
});
