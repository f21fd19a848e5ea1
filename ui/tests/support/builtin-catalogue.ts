import catalogue from 'virtual:korvane/builtin-catalogue';
import type { Catalogue } from './types';

// The built-in entries, system group then preferences group, assembled at build time from
// system/ and preferences/ (entries.json and scripts/*.ps1) by scripts/catalogue.mjs.
export const builtInCatalogue: Catalogue = catalogue;
