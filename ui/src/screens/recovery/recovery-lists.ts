import type { RestorePoint } from '../../bridge';
import type { Catalogue } from '../../catalogue/types';
import type { TweakStates } from '../../tweaks/types';

/** The applied tweaks of the catalogue in use, in catalogue order; ids it lacks are left out. */
export function appliedChanges(tweaks: Catalogue, states: TweakStates): string[] {
  return Object.keys(tweaks).filter((id) => states[id]?.status === 'applied');
}

/** The applied changes, in the order given, that the launch's drift check found changed back. */
export function driftedChanges(applied: string[], drift: Record<string, unknown>): string[] {
  return applied.filter((id) => id in drift);
}

export const individuallyUndoable = (tweaks: Catalogue, id: string) => tweaks[id]?.undoable !== false;

/** Blank text matches everything; otherwise a case-insensitive part of the name. */
export function matchesSearch(name: string, search: string): boolean {
  return search.trim() === '' || name.toLowerCase().includes(search.toLowerCase());
}

/** Points this application made carry its name in their description. */
export const isRecommended = (point: RestorePoint) => point.description.toLowerCase().includes('korvane');

export const newestFirst = (points: RestorePoint[]) =>
  [...points].sort((a, b) => b.sequence_number - a.sequence_number);
