import type { Catalogue } from './types';

/** Hidden entries never appear or apply through the page. */
export function withoutHidden(catalogue: Catalogue): Catalogue {
  return Object.fromEntries(Object.entries(catalogue).filter(([, entry]) => !entry.hidden));
}

/** The display name of a tweak: its entry's name, or the id when the catalogue lacks it. */
export function tweakName(catalogue: Catalogue, id: string): string {
  return catalogue[id]?.name ?? id;
}
