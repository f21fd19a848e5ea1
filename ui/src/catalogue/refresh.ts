import { fetchCatalogue, verifyCatalogue, type SignedCatalogue } from '../bridge';
import type { Catalogue } from './types';

/** The last verified catalogue from the service: {"catalogue": text, "signature": text}. */
export const TWEAKS_CACHE_KEY = 'korvane:tweaks-cache';

const isSigned = (value: unknown): value is SignedCatalogue =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as SignedCatalogue).catalogue === 'string' &&
  typeof (value as SignedCatalogue).signature === 'string';

/** The catalogue in a text, when the text is a JSON object; null otherwise. */
export function parseCatalogue(text: string): Catalogue | null {
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) return parsed as Catalogue;
  } catch {
    // Not JSON: not a catalogue.
  }
  return null;
}

function readCache(storage: Storage): SignedCatalogue | null {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(TWEAKS_CACHE_KEY) ?? 'null');
    return isSigned(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

/**
 * The cached catalogue, when there is one that parses and whose signature the core still
 * verifies: it carries scripts that run with the application's rights. Null otherwise.
 */
export async function loadCachedCatalogue(storage: Storage): Promise<Catalogue | null> {
  const cached = readCache(storage);
  const catalogue = cached && parseCatalogue(cached.catalogue);
  if (!cached || !catalogue) return null;
  try {
    return (await verifyCatalogue(cached)) === true ? catalogue : null;
  } catch {
    return null;
  }
}

/**
 * Asks the service for its catalogue (the core verifies the signature before answering). A
 * verified JSON object is cached with its signature and returned; every failure gives null and
 * leaves the cache as it was.
 */
export async function refreshCatalogue(storage: Storage): Promise<Catalogue | null> {
  let signed: unknown;
  try {
    signed = await fetchCatalogue();
  } catch {
    return null;
  }
  if (!isSigned(signed)) return null;
  const catalogue = parseCatalogue(signed.catalogue);
  if (!catalogue) return null;
  try {
    storage.setItem(TWEAKS_CACHE_KEY, JSON.stringify({ catalogue: signed.catalogue, signature: signed.signature }));
  } catch {
    // A full storage costs only the next launch's copy; this one is verified and used.
  }
  return catalogue;
}
