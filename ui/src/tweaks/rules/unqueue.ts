import type { Catalogue } from '../../catalogue/types';
import type { TweakStates } from '../types';
import { entryOf, isCompatible } from './eligibility';
import type { MachineFacts } from './machine-facts';
import { isQueued } from './optimiser-list';

/**
 * Takes the chosen queued tweaks off the queue. Returns `states` itself when nothing was
 * queued among them, so a state setter fed the result does not re-render for nothing.
 */
function unqueueWhere(states: TweakStates, drop: (id: string) => boolean): TweakStates {
  let next: TweakStates | null = null;
  for (const [id, state] of Object.entries(states)) {
    if (!isQueued(state) || !drop(id)) continue;
    next ??= { ...states };
    next[id] = { ...state, enabled: false };
  }
  return next ?? states;
}

/** Queued tweaks this machine cannot take; nothing is judged before the machine is known. */
export function unqueueIncompatible(states: TweakStates, catalogue: Catalogue, facts: MachineFacts): TweakStates {
  if (!facts.infoArrived) return states;
  return unqueueWhere(states, (id) => !isCompatible(catalogue, id, facts));
}

/** On a laptop, queued tweaks that cost battery life. */
export function unqueueLaptopWarned(states: TweakStates, catalogue: Catalogue): TweakStates {
  return unqueueWhere(states, (id) => Boolean(entryOf(catalogue, id)?.laptop_warning));
}

const X3D_UNQUEUED = new Set(['high_performance_power_plan', 'disable_cpu_core_parking']);

/** On an X3D processor, the two tweaks that override its own core management. */
export function unqueueX3dExcluded(states: TweakStates): TweakStates {
  return unqueueWhere(states, (id) => X3D_UNQUEUED.has(id));
}
