// The catalogue's files as they are on disk, for the checks.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { CATALOGUE_DIR, GROUPS } from '../../scripts/catalogue.mjs';

export interface ScriptFile {
  /** "<group>/scripts/<file>" */
  name: string;
  text: string;
}

export function catalogueScripts(): ScriptFile[] {
  return GROUPS.flatMap((group) => {
    const dir = join(CATALOGUE_DIR, group, 'scripts');
    return readdirSync(dir)
      .filter((file) => file.endsWith('.ps1'))
      .sort()
      .map((file) => ({ name: `${group}/scripts/${file}`, text: readFileSync(join(dir, file), 'utf8') }));
  });
}

/** The core's two Explorer restart texts, read from the core's source so they cannot drift. */
export function coreExplorerRestarts(): { long: string; short: string } {
  const header = readFileSync(new URL('../../../tweaks/tweak_procedures.h', import.meta.url), 'utf8');
  const constant = (name: string) => {
    const match = new RegExp(`${name}\\s*=\\s*((?:"[^"]*"\\s*)+);`).exec(header);
    if (!match) throw new Error(`${name} not found in tweaks/tweak_procedures.h`);
    return [...match[1]!.matchAll(/"([^"]*)"/g)].map((part) => part[1]).join('');
  };
  return { long: constant('kLongExplorerRestart'), short: constant('kShortExplorerRestart') };
}
