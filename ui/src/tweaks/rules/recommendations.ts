import type { SystemInfo } from '../../bridge/types';
import type { Catalogue } from '../../catalogue/types';
import type { TweakStates } from '../types';
import { meetsRequirement } from './eligibility';
import type { MachineFacts } from './machine-facts';

// On X3D these two fight the chip's own scheduling, latency tag or not.
const X3D_NOT_RECOMMENDED = new Set(['high_performance_power_plan', 'disable_cpu_core_parking']);

/** Tweaks marked "★ For your rig"; none until the machine is known. */
export function hardwareRecommendations(
  catalogue: Catalogue,
  states: TweakStates,
  systemInfo: SystemInfo | null,
  facts: MachineFacts,
): Set<string> {
  const recommended = new Set<string>();
  if (systemInfo === null) return recommended;
  for (const [id, entry] of Object.entries(catalogue)) {
    if (states[id]?.status === 'applied' || entry.disabled || !meetsRequirement(entry, facts)) continue;
    const tags = entry.tags;
    if (
      (facts.lowMemory && (tags.includes('ram') || id.includes('memory') || id.includes('ram'))) ||
      (facts.nvidia && !facts.x3d && tags.includes('gpu')) ||
      (facts.x3d && tags.includes('latency') && !X3D_NOT_RECOMMENDED.has(id)) ||
      (facts.battery && entry.category === 'privacy' && !entry.laptop_warning)
    ) {
      recommended.add(id);
    }
  }
  return recommended;
}
