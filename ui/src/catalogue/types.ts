import type { CatalogueEntry } from '../bridge';

// The core sends the catalogue; its records are the bridge's.
export type { CatalogueEntry, TweakOption } from '../bridge';

/** Tweak id to entry; member order is catalogue order. */
export type Catalogue = Record<string, CatalogueEntry>;
