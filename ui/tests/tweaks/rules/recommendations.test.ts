import { describe, expect, it } from 'vitest';
import type { SystemInfo } from '../../../src/bridge/types';
import { builtInCatalogue } from '../../support/builtin-catalogue';
import type { Catalogue, CatalogueEntry } from '../../../src/catalogue/types';
import { hardwareRecommendations, machineFacts } from '../../../src/tweaks/rules';
import type { TweakStates } from '../../../src/tweaks/types';
import { applied, entry, info } from './fixtures';

const catalogue: Catalogue = {
  ram_tagged: entry({ tags: ['ram'] }),
  memory_compression: entry(),
  gpu_tagged: entry({ tags: ['gpu'] }),
  latency_tagged: entry({ tags: ['latency'] }),
  high_performance_power_plan: entry({ tags: ['latency'] }),
  privacy: entry({ category: 'privacy' }),
  privacy_costly: entry({ category: 'privacy', laptop_warning: 'Costs battery.' }),
  plain: entry({ tags: ['fps'] }),
};

const amd = { gpu_name: 'AMD Radeon RX 7800 XT' };

describe('hardwareRecommendations', () => {
  it.each<[string, SystemInfo, string[]]>([
    ['an NVIDIA desktop', info(), ['gpu_tagged']],
    ['an AMD desktop', info(amd), []],
    ['low memory', info({ ...amd, total_memory_gb: 8 }), ['ram_tagged', 'memory_compression']],
    ['an X3D processor with NVIDIA', info({ cpu_brand: 'AMD Ryzen 7 7800X3D' }), ['latency_tagged']],
    ['a battery', info({ ...amd, battery_present: true }), ['privacy']],
  ])('on %s', (_machine, systemInfo, expected) => {
    const recommended = hardwareRecommendations(catalogue, {}, systemInfo, machineFacts(systemInfo, false));
    expect([...recommended]).toEqual(expected);
  });

  it('is empty until the system information arrives', () => {
    expect(hardwareRecommendations(catalogue, {}, null, machineFacts(null, true)).size).toBe(0);
  });

  it.each<[string, Partial<CatalogueEntry>, TweakStates, boolean]>([
    ['a plain ram tweak', {}, {}, true],
    ['applied', {}, { ram: applied }, false],
    ['disabled', { disabled: true }, {}, false],
    ['for NVIDIA only, on another card', { compatibility: 'nvidia' }, {}, false],
    ['for Windows 11 only, on Windows 10', { compatibility: 'windows_11' }, {}, false],
  ])('on a low-memory Windows 10 AMD machine, %s → %s', (_case, fields, states, expected) => {
    const systemInfo = info({ ...amd, kernel_version: '19045', total_memory_gb: 8 });
    const fixture: Catalogue = { ram: entry({ tags: ['ram'], ...fields }) };
    expect(hardwareRecommendations(fixture, states, systemInfo, machineFacts(systemInfo, false)).has('ram')).toBe(expected);
  });

  it('marks the built-in latency tweaks on X3D, but not the two that fight its scheduling', () => {
    const systemInfo = info({ cpu_brand: 'AMD Ryzen 7 9800X3D' });
    const recommended = hardwareRecommendations(builtInCatalogue, {}, systemInfo, machineFacts(systemInfo, false));
    expect(recommended.has('game_scheduling')).toBe(true);
    expect(recommended.has('high_performance_power_plan')).toBe(false);
    expect(recommended.has('disable_cpu_core_parking')).toBe(false);
  });
});
