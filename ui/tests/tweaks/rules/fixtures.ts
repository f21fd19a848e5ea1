import type { SystemInfo } from '../../../src/bridge/types';
import type { Catalogue, CatalogueEntry } from '../../../src/catalogue/types';
import { machineFacts, type MachineFacts } from '../../../src/tweaks/rules';
import type { TweakState, TweakStates } from '../../../src/tweaks/types';

/** A Windows 11 gaming desktop with an NVIDIA card and nothing unusual. */
export function info(overrides: Partial<SystemInfo> = {}): SystemInfo {
  return {
    os_name: 'Windows',
    os_version: '11',
    kernel_version: '22631',
    cpu_brand: 'Intel(R) Core(TM) i7-13700K',
    cpu_cores: 16,
    cpu_frequency_mhz: 3400,
    total_memory_gb: 32,
    used_memory_gb: 10,
    gpu_name: 'NVIDIA GeForce RTX 4070',
    motherboard: 'Z790',
    host_name: 'rig',
    uptime_secs: 100,
    disks: [],
    battery_present: false,
    medal_installed: false,
    ...overrides,
  };
}

export const desktop: MachineFacts = machineFacts(info(), false);

export function facts(overrides: Partial<MachineFacts> = {}): MachineFacts {
  return { ...desktop, ...overrides };
}

/** A safe, silent, undoable performance tweak; each case adds the one field it is about. */
export function entry(overrides: Partial<CatalogueEntry> = {}): CatalogueEntry {
  return {
    name: 'Tweak',
    description: 'Does a thing.',
    category: 'performance',
    tags: [],
    impact: 'medium',
    risk: 'safe',
    compatibility: 'all',
    requires_admin: true,
    ...overrides,
  };
}

export const queued: TweakState = { enabled: true, status: 'idle' };
export const applied: TweakState = { enabled: true, status: 'applied' };
export const idle: TweakState = { enabled: false, status: 'idle' };

/** Every catalogue id idle, then the given states laid over. */
export function statesFor(catalogue: Catalogue, overrides: TweakStates = {}): TweakStates {
  const states: TweakStates = {};
  for (const id of Object.keys(catalogue)) states[id] = idle;
  return { ...states, ...overrides };
}
