import type { Catalogue, CatalogueEntry } from '../../catalogue/types';
import type { MachineFacts } from './machine-facts';

/** Tweaks that fight the scheduling X3D processors rely on. */
export const X3D_EXCLUDED: readonly string[] = [
  'high_performance_power_plan',
  'disable_cpu_core_parking',
  'disable_game_bar',
  'disable_fullscreen_optimizations',
  'disable_power_throttling',
];

/** Medal switches Game Mode itself. */
export const MEDAL_EXCLUDED: readonly string[] = ['enable_game_mode'];

/** The catalogue's entry for an id; never an inherited member such as `constructor`. */
export function entryOf(catalogue: Catalogue, id: string): CatalogueEntry | undefined {
  return Object.hasOwn(catalogue, id) ? catalogue[id] : undefined;
}

/** The entry's "windows_11" or "nvidia" requirement, if any, holds on this machine. */
export function meetsRequirement(entry: CatalogueEntry, facts: MachineFacts): boolean {
  if (entry.compatibility === 'windows_11') return facts.windows11;
  if (entry.compatibility === 'nvidia') return facts.nvidia;
  return true;
}

export function isCompatible(catalogue: Catalogue, id: string, facts: MachineFacts): boolean {
  const entry = entryOf(catalogue, id);
  return (
    entry !== undefined && !entry.hidden && !entry.disabled && !entry.deprecated && meetsRequirement(entry, facts)
  );
}

/** Kept off every list on this machine, though it could still be applied. */
export function isRigExcluded(id: string, entry: CatalogueEntry, facts: MachineFacts): boolean {
  return (
    (facts.battery && Boolean(entry.laptop_warning)) ||
    (facts.x3d && X3D_EXCLUDED.includes(id)) ||
    (facts.medal && MEDAL_EXCLUDED.includes(id)) ||
    !meetsRequirement(entry, facts)
  );
}

/** Ids offered on this machine, in catalogue order. */
export function eligibleIds(catalogue: Catalogue, facts: MachineFacts): string[] {
  return Object.entries(catalogue)
    .filter(([id, entry]) => isCompatible(catalogue, id, facts) && !isRigExcluded(id, entry, facts))
    .map(([id]) => id);
}
