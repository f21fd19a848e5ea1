import type { Catalogue } from './types';

// The built-in entries (system group, then preferences group) are assembled
// here from their data files once the catalogue data lands; until then the
// page runs with no entries and every tweak feature shows its empty state.
export const builtInCatalogue: Catalogue = {};
