// What journeys read and write on a simulated machine beside the page: its registry through
// `korvane reg`, Korvane's own records there, the built-in catalogue's definitions, and the
// command line (`korvane invoke`, `apply`, `export`) run on the same machine.
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Instance } from './instance';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const korvaneExe = process.env.KORVANE_EXE ?? join(repoRoot, 'build/dev/korvane');

// Korvane's applied markers live per machine: the machine-wide ones, and those of tweaks that
// change a user's own settings under that account's SID (the simulated "Me").
export const RECORDS = 'HKLM\\SOFTWARE\\Korvane';
export const USER_RECORDS = `${RECORDS}\\Users\\S-1-5-21-3041939623-145317639-62544810-1001`;
export const APPLIED = `${RECORDS}\\Applied`;
export const APPLIED_VERSION = `${RECORDS}\\AppliedVersion`;
export const USER_APPLIED = `${USER_RECORDS}\\Applied`;

/** `reg add` arguments for a REG_DWORD value. */
export const dword = (key: string, name: string, value: number) => [
  'add', key, '/v', name, '/t', 'REG_DWORD', '/d', String(value), '/f',
];

/** [type, data] as `reg query` prints them, or null when the value (or its key) is absent. */
export function regValue(machine: Instance, key: string, name: string): [type: string, data: string] | null {
  let output: string;
  try {
    output = machine.reg('query', key, '/v', name);
  } catch {
    return null;
  }
  const line = output.split('\n').find((text) => text.trim().startsWith(`${name} `));
  if (!line) return null;
  const [, type, ...data] = line.trim().split(/\s{4}/);
  return [type!, data.join('    ')];
}

/** The value's data alone (regValue), or null when it is absent. */
export const regData = (machine: Instance, key: string, name: string) => regValue(machine, key, name)?.[1] ?? null;

/** The values of a key as `reg query` lists them (its subkeys left out), or null when it is absent. */
export function regLines(machine: Instance, key: string): string[] | null {
  try {
    return machine.reg('query', key).split('\n').filter((line) => /^\s+\S.*\sREG_\w+\s/.test(line));
  } catch {
    return null;
  }
}

/** Every applied marker, machine-wide first and then the user's own: name → "TYPE data". */
export function appliedMarkerValues(machine: Instance): Map<string, string> {
  const markers = new Map<string, string>();
  for (const key of [APPLIED, USER_APPLIED]) {
    for (const line of regLines(machine, key) ?? []) {
      const [name, type, data] = line.trim().split(/\s+/);
      markers.set(name!, `${type} ${data}`);
    }
  }
  return markers;
}

/** The ids of every applied marker (appliedMarkerValues). */
export const appliedMarkers = (machine: Instance) => [...appliedMarkerValues(machine).keys()];

export interface RegistryRecord {
  Path: string;
  Name: string;
  Type: string;
  Value: string;
  OriginalValue: string;
}

// The built-in catalogue the page and the program are built from.
const catalogueDir = join(repoRoot, 'catalogue');

/** The registry records of a built-in tweak. */
export function recordsOf(id: string): RegistryRecord[] {
  for (const group of ['system', 'preferences']) {
    const entries = JSON.parse(readFileSync(join(catalogueDir, group, 'entries.json'), 'utf8'));
    if (entries[id]) return entries[id].registry ?? [];
  }
  throw new Error(`${id} is not a built-in tweak`);
}

/** The key of a record's Path as `korvane reg` names it ("HKLM:\\X" → "HKLM\\X"). */
export const recordKey = (record: RegistryRecord) => record.Path.replace(':', '');

/** What `reg query` shows for a record's OriginalValue: DWORDs in hex, "<RemoveEntry>" as absent. */
export function expectedOriginal(record: RegistryRecord): string | null {
  if (record.OriginalValue === '<RemoveEntry>') return null;
  return record.Type === 'DWord' ? `0x${Number(record.OriginalValue).toString(16)}` : record.OriginalValue;
}

const onMachine = (machine: Instance) => ({ ...process.env, KORVANE_SIM_ROOT: machine.simRoot });

/** `korvane <args>` on this machine; its standard output (throws when it exits non-zero). */
export function korvaneCommand(machine: Instance, ...args: string[]): string {
  return execFileSync(korvaneExe, args, { env: onMachine(machine), encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

/** `korvane <args>` on this machine, whatever its exit: the status and both outputs together. */
export function runKorvane(machine: Instance, ...args: string[]): { status: number | null; output: string } {
  const result = spawnSync(korvaneExe, args, { env: onMachine(machine), encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  return { status: result.status, output: `${result.stdout}${result.stderr}` };
}

/** `korvane invoke <command> [<args>]` on this machine: the parsed answer. */
export const invoke = (machine: Instance, command: string, args?: unknown) =>
  JSON.parse(korvaneCommand(machine, 'invoke', command, ...(args === undefined ? [] : [JSON.stringify(args)])));
