// Types of scripts/catalogue.mjs for the TypeScript side (Vite config, tests).
import type { Plugin } from 'vite';

export const CATALOGUE_DIR: string;
export const GROUPS: string[];
export const VIRTUAL_ID: string;
export const OUTPUT_FILE: string;
export const ENTRY_KEYS: string[];

export class CatalogueError extends Error {
  problems: string[];
}

/** Tweak id to assembled entry, in catalogue order. */
export type AssembledCatalogue = Record<string, Record<string, unknown>>;

export function readGroup(dir: string, problems: string[], label?: string): AssembledCatalogue;
export function assembleCatalogue(dir?: string, groups?: string[]): AssembledCatalogue;
export function catalogueText(catalogue: AssembledCatalogue): string;
export function catalogueSources(dir?: string, groups?: string[]): string[];
export function builtinCataloguePlugin(dir?: string): Plugin;
