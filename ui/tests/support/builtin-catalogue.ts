import catalogue from 'virtual:korvane/builtin-catalogue';
import type { Catalogue } from '../../src/catalogue/types';

// The built-in entries, system group then preferences group, assembled by scripts/catalogue.mjs
// from the repository's catalogue/system/ and preferences/. The page no longer carries them (the core holds
// the catalogue and sends it); tests use them to stand in for the core's.
export const builtInCatalogue: Catalogue = catalogue;
