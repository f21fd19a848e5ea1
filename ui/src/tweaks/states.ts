import type { Catalogue } from '../catalogue/types';
import { IDLE, type TweakState, type TweakStates } from './types';

export const SELECTIONS_KEY = 'korvane:selections:v2';

/** The saved queue, or nothing when it is missing or unreadable. */
export function readSelections(storage: Storage): Record<string, boolean> {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(SELECTIONS_KEY) ?? 'null');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed as Record<string, boolean>;
  } catch {
    // An unreadable queue counts as empty.
  }
  return {};
}

export function initialStates(catalogue: Catalogue, selections: Record<string, boolean>): TweakStates {
  const states: TweakStates = {};
  for (const id of Object.keys(catalogue)) states[id] = { enabled: selections[id] === true, status: 'idle' };
  return states;
}

/** Adds a state for each id that has none yet, after the existing ones; the others stay as they are. */
export function withStatesFor(states: TweakStates, ids: string[], fresh: (id: string) => TweakState): TweakStates {
  const added = ids.filter((id) => !(id in states));
  if (added.length === 0) return states;
  const next = { ...states };
  for (const id of added) next[id] = fresh(id);
  return next;
}

export function selectionsOf(states: TweakStates): Record<string, boolean> {
  return Object.fromEntries(Object.entries(states).map(([id, state]) => [id, state.enabled]));
}

/** Changes only the ids that already have a state. */
export function updateExisting(
  states: TweakStates,
  ids: Iterable<string>,
  change: (state: TweakState, id: string) => TweakState,
): TweakStates {
  const next = { ...states };
  for (const id of ids) {
    const state = next[id];
    if (state) next[id] = change(state, id);
  }
  return next;
}

export const appliedState = (): TweakState => ({ enabled: true, status: 'applied' });
export const idleState = (): TweakState => ({ ...IDLE });
export const errorState = (state: TweakState, error: string): TweakState => ({
  enabled: state.enabled,
  status: 'error',
  error,
});

export function appliedIds(states: TweakStates): string[] {
  return Object.entries(states)
    .filter(([, state]) => state.status === 'applied')
    .map(([id]) => id);
}
