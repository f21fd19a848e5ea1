import { describe, expect, it } from 'vitest';
import { builtInCatalogue } from '../../support/builtin-catalogue';
import type { Catalogue, CatalogueEntry } from '../../../src/catalogue/types';
import {
  alwaysFirstOrder,
  machineFacts,
  MANUAL_ONLY,
  MINIMAL_SET,
  profileList,
  RECOMMENDED_ADDITIONS,
  type MachineFacts,
} from '../../../src/tweaks/rules';
import { applied, entry, facts, info, queued, statesFor } from './fixtures';

describe('profile sets', () => {
  it('hold 32, 14 and 20 distinct ids, each found in the built-in catalogue', () => {
    const all = [...MINIMAL_SET, ...RECOMMENDED_ADDITIONS, ...MANUAL_ONLY];
    expect([MINIMAL_SET.length, RECOMMENDED_ADDITIONS.length, MANUAL_ONLY.length]).toEqual([32, 14, 20]);
    expect(new Set(all).size).toBe(all.length);
    expect(all.filter((id) => !(id in builtInCatalogue))).toEqual([]);
  });
});

describe('profileList with the built-in catalogue', () => {
  const nothingApplied = statesFor(builtInCatalogue);

  it('on a Windows 11 NVIDIA desktop: the whole Minimal set, and every addition but the one needing a reboot', () => {
    const desktop = machineFacts(info(), false);
    const minimal = profileList('minimal', builtInCatalogue, nothingApplied, desktop);
    const recommended = profileList('recommended', builtInCatalogue, nothingApplied, desktop);
    expect(minimal).toHaveLength(32);
    expect(new Set(minimal)).toEqual(new Set(MINIMAL_SET));
    expect(recommended).toHaveLength(45);
    expect(new Set(recommended)).toEqual(
      new Set([...MINIMAL_SET, ...RECOMMENDED_ADDITIONS.filter((id) => id !== 'search_indexer_priority')]),
    );
    // Catalogue order, not the sets' order.
    expect(recommended).toEqual(Object.keys(builtInCatalogue).filter((id) => recommended.includes(id)));
  });

  it.each<[string, MachineFacts, string[]]>([
    ['X3D', machineFacts(info({ cpu_brand: 'AMD Ryzen 7 7800X3D' }), false), ['disable_game_dvr', 'disable_power_throttling']],
    ['a battery', machineFacts(info({ battery_present: true }), true), ['disable_power_throttling']],
    ['Medal', machineFacts(info({ medal_installed: true }), false), ['enable_game_mode']],
    [
      'Windows 10 with an AMD adapter',
      machineFacts(info({ kernel_version: '19045', gpu_name: 'AMD Radeon RX 6600' }), false),
      ['disable_recall', 'disable_copilot', 'nvidia_telemetry'],
    ],
  ])('on %s leaves out exactly %j', (_machine, machine, missing) => {
    const full = profileList('recommended', builtInCatalogue, nothingApplied, machineFacts(info(), false));
    const here = profileList('recommended', builtInCatalogue, nothingApplied, machine);
    expect(full.filter((id) => !here.includes(id)).sort()).toEqual([...missing].sort());
  });

  it('leaves out applied tweaks but keeps queued ones', () => {
    const states = statesFor(builtInCatalogue, { telemetry: applied, location: queued });
    const minimal = profileList('minimal', builtInCatalogue, states, machineFacts(info(), false));
    expect(minimal).toHaveLength(31);
    expect(minimal).not.toContain('telemetry');
    expect(minimal).toContain('location');
  });
});

describe('profileList exclusions', () => {
  // Ids of the Minimal set so that only the field under test can keep them out.
  const inMinimal = (fields: Partial<CatalogueEntry>): Catalogue => ({ telemetry: entry(fields) });

  it.each<[string, Partial<CatalogueEntry>, MachineFacts, boolean]>([
    ['a safe, silent tweak', {}, facts(), true],
    ['moderate risk', { risk: 'moderate' }, facts(), false],
    ['an unknown risk', { risk: 'low' }, facts(), false],
    ['requires a reboot', { requires_reboot: true }, facts(), false],
    ['not undoable', { undoable: false }, facts(), false],
    ['not undoable but always first', { undoable: false, always_first: true }, facts(), true],
    ['hidden', { hidden: true }, facts(), false],
    ['disabled', { disabled: true }, facts(), false],
    ['Windows 11 only, on Windows 10', { compatibility: 'windows_11' }, facts({ windows11: false }), false],
    ['its own warning text', { show_warning: true, warning_text: 'Careful.' }, facts(), false],
    ['a laptop warning on a laptop without battery', { laptop_warning: 'Costs battery.' }, facts({ laptop: true }), true],
    ['a laptop warning with battery', { laptop_warning: 'Costs battery.' }, facts({ battery: true }), false],
  ])('%s → in Minimal %s', (_case, fields, machine, included) => {
    expect(profileList('minimal', inMinimal(fields), {}, machine)).toEqual(included ? ['telemetry'] : []);
  });

  it('keeps out ids of no set, and manual-only ids however safe', () => {
    const catalogue: Catalogue = { brand_new: entry(), disable_game_bar: entry(), disable_cortana: entry(), telemetry: entry() };
    expect(profileList('minimal', catalogue, {}, facts())).toEqual(['telemetry']);
    expect(profileList('recommended', catalogue, {}, facts())).toEqual(['disable_cortana', 'telemetry']);
  });

  it.each<[string, MachineFacts, string[]]>([
    ['a desktop', facts(), ['disable_game_dvr', 'disable_power_throttling']],
    ['a battery', facts({ battery: true }), ['disable_game_dvr']],
    ['X3D', facts({ x3d: true }), []],
  ])('keeps battery- and X3D-unfriendly tweaks out on %s', (_machine, machine, expected) => {
    // No laptop warnings here: only the profile's own rules can keep them out.
    const catalogue: Catalogue = { disable_game_dvr: entry(), disable_power_throttling: entry() };
    expect(profileList('recommended', catalogue, {}, machine)).toEqual(expected);
  });
});

describe('alwaysFirstOrder', () => {
  it('moves always-first entries ahead and keeps each side in its order', () => {
    const catalogue: Catalogue = { a: entry(), b: entry({ always_first: true }), c: entry(), d: entry({ always_first: true }) };
    expect(alwaysFirstOrder(['c', 'd', 'a', 'missing', 'b'], catalogue)).toEqual(['d', 'b', 'c', 'a', 'missing']);
  });
});
