import { describe, expect, it } from 'vitest';
import { builtInCatalogue } from '../../support/builtin-catalogue';
import type { Catalogue } from '../../../src/catalogue/types';
import { eligibleIds, isCompatible, machineFacts, X3D_EXCLUDED } from '../../../src/tweaks/rules';
import { entry, facts, info } from './fixtures';

const catalogue: Catalogue = {
  plain: entry(),
  hidden: entry({ hidden: true }),
  disabled: entry({ disabled: true }),
  deprecated: entry({ deprecated: true }),
  win11: entry({ compatibility: 'windows_11' }),
  nvidia: entry({ compatibility: 'nvidia' }),
  battery_costly: entry({ laptop_warning: 'Drains the battery.' }),
  enable_game_mode: entry(),
  disable_game_bar: entry(),
};

describe('isCompatible', () => {
  it.each([
    ['plain', facts(), true],
    ['hidden', facts(), false],
    ['disabled', facts(), false],
    ['deprecated', facts(), false],
    ['missing', facts(), false],
    ['constructor', facts(), false],
    ['win11', facts(), true],
    ['win11', facts({ windows11: false }), false],
    ['nvidia', facts({ nvidia: false }), false],
    // Rig exclusions keep a tweak off the lists but leave it compatible.
    ['battery_costly', facts({ battery: true }), true],
    ['disable_game_bar', facts({ x3d: true }), true],
  ])('%s on %j → %s', (id, machine, compatible) => {
    expect(isCompatible(catalogue, id, machine)).toBe(compatible);
  });
});

describe('eligibleIds', () => {
  it.each([
    ['a desktop', facts(), ['plain', 'win11', 'nvidia', 'battery_costly', 'enable_game_mode', 'disable_game_bar']],
    ['a battery', facts({ battery: true }), ['plain', 'win11', 'nvidia', 'enable_game_mode', 'disable_game_bar']],
    ['X3D', facts({ x3d: true }), ['plain', 'win11', 'nvidia', 'battery_costly', 'enable_game_mode']],
    ['Medal', facts({ medal: true }), ['plain', 'win11', 'nvidia', 'battery_costly', 'disable_game_bar']],
    ['Windows 10 without NVIDIA', facts({ windows11: false, nvidia: false }), ['plain', 'battery_costly', 'enable_game_mode', 'disable_game_bar']],
  ])('on %s keeps catalogue order', (_machine, machine, expected) => {
    expect(eligibleIds(catalogue, machine)).toEqual(expected);
  });

  describe('with the built-in catalogue', () => {
    it('drops the five X3D tweaks on an X3D processor', () => {
      const x3d = machineFacts(info({ cpu_brand: 'AMD Ryzen 7 7800X3D 8-Core Processor' }), false);
      const before = eligibleIds(builtInCatalogue, facts());
      const after = eligibleIds(builtInCatalogue, x3d);
      expect(before.filter((id) => !after.includes(id))).toEqual(
        Object.keys(builtInCatalogue).filter((id) => X3D_EXCLUDED.includes(id)),
      );
      expect(X3D_EXCLUDED.every((id) => id in builtInCatalogue)).toBe(true);
    });

    it('drops every tweak with a laptop warning on a machine with a battery', () => {
      const laptopWarned = Object.keys(builtInCatalogue).filter((id) => builtInCatalogue[id]!.laptop_warning);
      expect(laptopWarned.length).toBeGreaterThan(0);
      const eligible = eligibleIds(builtInCatalogue, machineFacts(info({ battery_present: true }), true));
      expect(eligible.filter((id) => laptopWarned.includes(id))).toEqual([]);
    });

    it('drops Windows 11 and NVIDIA tweaks on Windows 10 with another adapter, but not before the information arrives', () => {
      const bound = Object.keys(builtInCatalogue).filter((id) =>
        ['windows_11', 'nvidia'].includes(builtInCatalogue[id]!.compatibility),
      );
      const offered = bound.filter((id) => !builtInCatalogue[id]!.hidden);
      const win10 = machineFacts(info({ kernel_version: '19045', gpu_name: 'AMD Radeon RX 6600' }), false);
      expect(eligibleIds(builtInCatalogue, machineFacts(null, false)).filter((id) => bound.includes(id))).toEqual(offered);
      expect(eligibleIds(builtInCatalogue, win10).filter((id) => bound.includes(id))).toEqual([]);
      expect(bound.every((id) => !isCompatible(builtInCatalogue, id, win10))).toBe(true);
    });
  });
});
