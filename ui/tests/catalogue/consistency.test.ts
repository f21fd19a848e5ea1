import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { CATALOGUE_DIR, ENTRY_KEYS, readGroup } from '../../scripts/catalogue.mjs';
import { withoutHidden } from '../../src/catalogue/catalogue';
import { builtInCatalogue } from '../support/builtin-catalogue';
import { displayedEntry } from '../../src/tweaks/resolve';

const group = (name: string) => {
  const problems: string[] = [];
  const entries = readGroup(join(CATALOGUE_DIR, name), problems, name);
  expect(problems).toEqual([]);
  return entries;
};
const entries = Object.entries(builtInCatalogue);
const allRecords = entries.flatMap(([id, entry]) => [
  ...(entry.registry ?? []).map((record) => ({ id, record })),
  ...(entry.options ?? []).flatMap((option) => (option.registry ?? []).map((record) => ({ id: `${id}.${option.id}`, record }))),
]);

describe('built-in catalogue', () => {
  it('holds 55 system and 28 preference entries, 81 in use once the 2 hidden ones are dropped', () => {
    const system = Object.keys(group('system'));
    const preferences = Object.keys(group('preferences'));
    expect([system.length, preferences.length]).toEqual([55, 28]);
    expect(system.filter((id) => preferences.includes(id))).toEqual([]);
    expect(Object.keys(builtInCatalogue)).toEqual([...system, ...preferences]);
    expect(Object.keys(withoutHidden(builtInCatalogue))).toHaveLength(81);
  });

  it('classifies every entry with the published words, and names each once', () => {
    const allowed = {
      category: ['system', 'privacy', 'performance', 'network', 'preferences'],
      impact: ['low', 'medium', 'high'],
      risk: ['safe', 'moderate'],
      compatibility: ['all', 'windows_11', 'nvidia'],
    } as const;
    const names = new Map<string, string>();
    const faults = entries.flatMap(([id, entry]) => {
      const twin = names.get(entry.name);
      names.set(entry.name, id);
      return [
        ...(Object.keys(allowed) as (keyof typeof allowed)[])
          .filter((key) => !(allowed[key] as readonly string[]).includes(entry[key]))
          .map((key) => `${id}: ${key} ${entry[key]}`),
        !entry.name.trim() && `${id}: no name`,
        !entry.description.trim() && `${id}: no description`,
        twin !== undefined && `${id}: named as ${twin}`,
        typeof entry.requires_admin !== 'boolean' && `${id}: requires_admin not a boolean`,
      ].filter(Boolean);
    });
    expect(faults).toEqual([]);
  });

  it('declares what its changes need: a way back, administrator rights, the warning and Explorer restart it has', () => {
    const restart = 'Stop-Process -Name explorer -Force; Start-Process explorer';
    // Published with the flag although its scripts restart nothing: a batch that holds it restarts
    // Explorer once at its end, which is harmless.
    const flaggedWithoutRestart = ['telemetry'];
    const faults = entries.flatMap(([id, entry]) => {
      const options = entry.options ?? [];
      const scripts = [entry.apply_script, entry.undo_script, ...options.flatMap((option) => [option.apply_script, option.undo_script])]
        .filter((script): script is string => typeof script === 'string');
      const applies = typeof entry.apply_script === 'string' || options.some((option) => typeof option.apply_script === 'string');
      const undoes = typeof entry.undo_script === 'string' || options.some((option) => typeof option.undo_script === 'string');
      const records = [...(entry.registry ?? []), ...options.flatMap((option) => option.registry ?? [])];
      return [
        records.length === 0 && !applies && !(Array.isArray(entry.services) && entry.services.length > 0) && `${id}: changes nothing`,
        applies && entry.undoable !== false && !undoes && `${id}: an apply script and no undo script, yet undoable`,
        records.some((record) => record.Path.startsWith('HKLM:')) && !entry.requires_admin && `${id}: writes HKLM without requires_admin`,
        Boolean(entry.show_warning) !== Boolean(entry.warning_text?.trim()) && `${id}: show_warning and warning_text disagree`,
        entry.needs_explorer_restart && !flaggedWithoutRestart.includes(id) && !scripts.some((script) => script.includes(restart)) &&
          `${id}: needs_explorer_restart without an Explorer restart in its scripts`,
        entry.auto_restore_deprecated && !entry.deprecated && `${id}: auto restore without deprecated`,
        entry.definition_version !== undefined && !(Number.isInteger(entry.definition_version) && entry.definition_version > 0) &&
          `${id}: definition_version ${entry.definition_version}`,
        entry.script_timeout_secs !== undefined && !(Number.isInteger(entry.script_timeout_secs) && entry.script_timeout_secs > 0) &&
          `${id}: script_timeout_secs ${entry.script_timeout_secs}`,
        new Set(options.map((option) => option.id)).size !== options.length && `${id}: option ids repeat`,
      ].filter(Boolean);
    });
    expect(faults).toEqual([]);
    expect(entries.filter(([, entry]) => entry.always_first).map(([id]) => id)).toEqual(['restore_point']);
  });

  it('uses snake_case ids and writes entry keys in catalogue order, false flags left out', () => {
    const optional = ['needs_explorer_restart', 'requires_reboot', 'show_warning', 'always_first', 'hidden', 'disabled', 'deprecated', 'auto_restore_deprecated'];
    const faults = entries.flatMap(([id, entry]) => {
      const keys = Object.keys(entry);
      const known = keys.map((key) => ENTRY_KEYS.indexOf(key));
      return [
        !/^[a-z][a-z0-9]*(_[a-z0-9]+)*$/.test(id) && `${id}: not snake_case`,
        known.includes(-1) && `${id}: unknown key ${keys[known.indexOf(-1)]}`,
        known.some((at, i) => i > 0 && at < known[i - 1]!) && `${id}: keys out of order`,
        ...optional.filter((key) => key in entry && entry[key] !== true).map((key) => `${id}: ${key} written as false`),
        'undoable' in entry && entry.undoable !== false && `${id}: undoable written as true`,
        ...['registry', 'options', 'services', 'tags', 'targets']
          .filter((key) => Array.isArray(entry[key]) && (entry[key] as unknown[]).length === 0)
          .map((key) => `${id}: empty ${key}`),
      ].filter(Boolean);
    });
    expect(faults).toEqual([]);
  });

  it('uses only the known tags and targets, and service records with their four fields', () => {
    const tags = ['system', 'privacy', 'bloat', 'fps', 'latency', 'startup', 'ram', 'network', 'disk', 'gpu', 'stability', 'input', 'battery', 'cpu', 'security'];
    const targets = ['system', 'cpu', 'network', 'ram', 'disk', 'gpu', 'input'];
    const faults = entries.flatMap(([id, entry]) => [
      ...entry.tags.filter((tag) => !tags.includes(tag)).map((tag) => `${id}: tag ${tag}`),
      ...(entry.targets ?? []).filter((target) => !targets.includes(target)).map((target) => `${id}: target ${target}`),
      ...((entry.services as Record<string, unknown>[] | undefined) ?? [])
        .filter((service) => Object.keys(service).join() !== 'name,startup_type,original_type,display')
        .map((service) => `${id}: service ${JSON.stringify(service)}`),
    ]);
    expect(faults).toEqual([]);
  });

  it('writes registry records the core accepts: DWord or String, decimal DWords, HKLM or HKCU paths', () => {
    const u32 = (text: string) => /^(0|[1-9]\d{0,9})$/.test(text) && Number(text) <= 4294967295;
    expect(allRecords.length).toBeGreaterThan(150);
    const faults = allRecords.flatMap(({ id, record }) => {
      const where = `${id} ${record.Name}`;
      return [
        Object.keys(record).join() !== 'Path,Name,Value,Type,OriginalValue' &&
          Object.keys(record).join() !== 'Path,Name,Value,Type,OriginalValue,DefaultState' &&
          `${where}: keys ${Object.keys(record).join()}`,
        !/^HK(LM|CU):\\[^\\]/.test(record.Path) && `${where}: path ${record.Path}`,
        !['DWord', 'String'].includes(record.Type) && `${where}: type ${record.Type}`,
        record.Type === 'DWord' && !u32(record.Value) && `${where}: value ${record.Value}`,
        record.Type === 'DWord' && record.OriginalValue !== '<RemoveEntry>' && !u32(record.OriginalValue) &&
          `${where}: original ${record.OriginalValue}`,
        record.DefaultState !== undefined && !['true', 'false'].includes(record.DefaultState) &&
          `${where}: default state ${record.DefaultState}`,
        ...Object.entries(record).filter(([, value]) => typeof value !== 'string').map(([key]) => `${where}: ${key} not a text`),
      ].filter(Boolean);
    });
    expect(faults).toEqual([]);
  });

  it('gives the keyboard preset one script per region and names it after the chosen one, the first by default', () => {
    const preset = builtInCatalogue.regional_language_preset!;
    const script = (name: string) =>
      readFileSync(join(CATALOGUE_DIR, 'preferences/scripts', name), 'utf8').replace(/\n$/, '');
    const uk = preset.options!.find((option) => option.id === 'uk')!;
    expect(uk.apply_script).toBe(script('regional_language_preset.uk.apply.ps1'));
    expect(uk.apply_script).toContain("Set-Culture -CultureInfo 'en-GB'");
    expect(preset.undo_script).toBe(script('regional_language_preset.undo.ps1'));
    expect(displayedEntry(preset, 'uk').name).toBe('Keyboard & Date Format - UK');
    expect(displayedEntry(preset, 'uk').description).toBe(`${preset.description} UK keyboard, DD/MM/YYYY date format.`);
    expect(displayedEntry(preset, 'nz').name).toBe('Keyboard & Date Format - US');
  });
});
