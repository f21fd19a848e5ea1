#!/usr/bin/env node
// Assembles the built-in tweak catalogue from its data: one entries.json per group (tweak id to
// entry, in catalogue order, without script texts) and the group's scripts/*.ps1 files, named
// <id>.apply.ps1 / <id>.undo.ps1, or <id>.<option id>.apply.ps1 / .undo.ps1 for an option's own.
// The groups are joined in order; an id of a later group replaces the same id of an earlier one.
//
//   node scripts/catalogue.mjs <out.json>   writes the catalogue as the web service serves it
//
// Every build of the page writes it beside the page as catalogue.json (the core embeds that file);
// the page itself never carries it: it reads the catalogue from the core. The tests import it
// through the Vite plugin at the end of this file, to stand in for the core's.
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// The catalogue's data sits at the top of the repository: the page's build, the program's build,
// the script tests and the end-to-end suite all read it from there.
export const CATALOGUE_DIR = fileURLToPath(new URL('../../catalogue/', import.meta.url));
export const GROUPS = ['system', 'preferences'];
export const VIRTUAL_ID = 'virtual:korvane/builtin-catalogue';
export const OUTPUT_FILE = 'catalogue.json';

// Keys of an entry in the order the catalogue writes them; the scripts go after the registry.
export const ENTRY_KEYS = [
  'name', 'description', 'category', 'tags', 'impact', 'risk', 'targets', 'compatibility',
  'requires_admin', 'default_enabled', 'registry', 'apply_script', 'undo_script',
  'script_timeout_secs', 'needs_explorer_restart', 'definition_version', 'requires_reboot',
  'show_warning', 'warning_text', 'laptop_warning', 'undoable', 'always_first', 'hidden',
  'disabled', 'disabled_reason', 'deprecated', 'auto_restore_deprecated', 'options', 'services',
  'note',
];
const SCRIPT_KEYS = { apply: 'apply_script', undo: 'undo_script' };
const SCRIPT_FILE = /^([a-z0-9_]+)(?:\.([a-z0-9_]+))?\.(apply|undo)\.ps1$/;

export class CatalogueError extends Error {
  constructor(problems) {
    super(`the built-in catalogue has ${problems.length} problem(s):\n  ${problems.join('\n  ')}`);
    this.name = 'CatalogueError';
    this.problems = problems;
  }
}

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
// ignoreBOM keeps a byte-order mark in the text, where the check below finds it.
const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

/** Keys that occur twice in one object of a JSON text: JSON.parse would keep the last silently. */
export function duplicateKeys(text) {
  const duplicates = [];
  // One frame per open object ({keys}) or array ({keys: null}), with its path from the top.
  const stack = [];
  for (let i = 0; i < text.length; i += 1) {
    const ch = text[i];
    const top = stack.at(-1);
    if (ch === '"') {
      let end = i + 1;
      while (text[end] !== '"') end += text[end] === '\\' ? 2 : 1;
      if (top?.expectKey) {
        const key = JSON.parse(text.slice(i, end + 1));
        if (top.keys.has(key)) duplicates.push([...top.path, key].join(' > '));
        top.keys.add(key);
        top.lastKey = key;
        top.expectKey = false;
      }
      i = end;
    } else if (ch === '{' || ch === '[') {
      const path = top ? [...top.path, top.keys ? top.lastKey : '[]'] : [];
      stack.push({ keys: ch === '{' ? new Set() : null, expectKey: ch === '{', lastKey: null, path });
    } else if (ch === '}' || ch === ']') {
      stack.pop();
    } else if (ch === ',' && top?.keys) {
      top.expectKey = true;
    }
  }
  return duplicates;
}

/** The script text of a file (its content less the final newline), or a problem. */
function scriptText(path, name) {
  const bytes = readFileSync(path);
  let text;
  try {
    text = utf8.decode(bytes);
  } catch {
    return { problem: `${name}: not UTF-8` };
  }
  if (text.startsWith('\uFEFF')) return { problem: `${name}: starts with a byte-order mark` };
  if (text.includes('\r')) return { problem: `${name}: has CR line ends` };
  if (!text.endsWith('\n') || text.endsWith('\n\n')) return { problem: `${name}: must end with exactly one newline` };
  if (text.trim() === '') return { problem: `${name}: is empty` };
  return { text: text.slice(0, -1) };
}

/** The entry's keys in catalogue order, with the scripts put in their place. */
function withScripts(entry, scripts) {
  const scriptAt = ENTRY_KEYS.indexOf('apply_script');
  const out = {};
  let placed = false;
  const place = () => {
    if (placed) return;
    placed = true;
    for (const key of ['apply_script', 'undo_script']) if (scripts[key] !== undefined) out[key] = scripts[key];
  };
  for (const [key, value] of Object.entries(entry)) {
    const at = ENTRY_KEYS.indexOf(key);
    if (at > scriptAt) place();
    out[key] = value;
  }
  place();
  return out;
}

/** Reads one group; every problem found is added to `problems` (texts naming the file). */
export function readGroup(dir, problems, label = dir) {
  const entriesFile = join(dir, 'entries.json');
  let entries;
  try {
    const text = readFileSync(entriesFile, 'utf8');
    entries = JSON.parse(text);
    for (const key of duplicateKeys(text)) problems.push(`${label}/entries.json: "${key}" appears twice`);
  } catch (error) {
    problems.push(`${label}/entries.json: ${error.message}`);
    return {};
  }
  if (!isObject(entries)) {
    problems.push(`${label}/entries.json: not a JSON object of tweak id to entry`);
    return {};
  }

  // id -> {own: {apply_script, undo_script}, options: {optionId: {...}}}
  const found = new Map();
  const scriptsDir = join(dir, 'scripts');
  const names = existsSync(scriptsDir) ? readdirSync(scriptsDir).sort() : [];
  for (const name of names) {
    const where = `${label}/scripts/${name}`;
    const match = SCRIPT_FILE.exec(name);
    if (!match) {
      problems.push(`${where}: not named <id>.apply.ps1, <id>.undo.ps1 or <id>.<option>.apply.ps1 / .undo.ps1`);
      continue;
    }
    const [, id, optionId, kind] = match;
    const entry = entries[id];
    if (!isObject(entry)) {
      problems.push(`${where}: no entry "${id}" in this group`);
      continue;
    }
    if (optionId !== undefined && !(entry.options ?? []).some((option) => option?.id === optionId)) {
      problems.push(`${where}: entry "${id}" has no option "${optionId}"`);
      continue;
    }
    const { text, problem } = scriptText(join(scriptsDir, name), where);
    if (problem) {
      problems.push(problem);
      continue;
    }
    const scripts = found.get(id) ?? { own: {}, options: {} };
    found.set(id, scripts);
    const target = optionId === undefined ? scripts.own : (scripts.options[optionId] ??= {});
    target[SCRIPT_KEYS[kind]] = text;
  }

  const group = {};
  for (const [id, entry] of Object.entries(entries)) {
    const where = `${label}/entries.json: "${id}"`;
    if (!isObject(entry)) {
      problems.push(`${where} is not an object`);
      continue;
    }
    for (const key of Object.values(SCRIPT_KEYS)) {
      if (key in entry) problems.push(`${where} carries ${key}; scripts live in scripts/${id}.*.ps1`);
    }
    const scripts = found.get(id) ?? { own: {}, options: {} };
    const options = Array.isArray(entry.options) ? entry.options : [];
    for (const option of options) {
      for (const key of Object.values(SCRIPT_KEYS)) {
        if (isObject(option) && key in option) problems.push(`${where} option "${option.id}" carries ${key}`);
      }
    }
    const resolvedOptions = options.map((option) => {
      const own = scripts.options[option?.id] ?? {};
      if (!option?.registry?.length && Object.keys(own).length === 0) {
        problems.push(`${where} option "${option?.id}" changes nothing: no registry records and no script file`);
      }
      return { ...option, ...own };
    });
    const hasScript = Object.keys(scripts.own).length > 0;
    if (!entry.registry?.length && !hasScript && options.length === 0) {
      problems.push(`${where} changes nothing: no registry records, no script file and no options`);
    }
    if (entry.needs_explorer_restart && !hasScript && !resolvedOptions.some((o) => o.apply_script || o.undo_script)) {
      problems.push(`${where} declares an Explorer restart but has no script file`);
    }
    const assembled = withScripts(entry, scripts.own);
    if (options.length > 0) assembled.options = resolvedOptions;
    group[id] = assembled;
  }
  return group;
}

/** The whole built-in catalogue; throws a CatalogueError listing every problem found. */
export function assembleCatalogue(dir = CATALOGUE_DIR, groups = GROUPS) {
  const problems = [];
  const catalogue = {};
  for (const group of groups) Object.assign(catalogue, readGroup(join(dir, group), problems, group));
  if (problems.length > 0) throw new CatalogueError(problems);
  return catalogue;
}

/** The catalogue exactly as the web service serves it at /api/tweaks. */
export function catalogueText(catalogue) {
  return `${JSON.stringify(catalogue, null, 2)}\n`;
}

/** Every file the catalogue is made of, for rebuilds on change. */
export function catalogueSources(dir = CATALOGUE_DIR, groups = GROUPS) {
  const files = [];
  for (const group of groups) {
    files.push(join(dir, group, 'entries.json'));
    const scriptsDir = join(dir, group, 'scripts');
    if (existsSync(scriptsDir)) for (const name of readdirSync(scriptsDir).sort()) files.push(join(scriptsDir, name));
  }
  return files;
}

/**
 * Vite plugin: every build writes the assembled catalogue to catalogue.json in its output folder
 * (and fails when it does not assemble); `import catalogue from 'virtual:korvane/builtin-catalogue'`
 * gives it to the tests.
 */
export function builtinCataloguePlugin(dir = CATALOGUE_DIR) {
  const resolved = `\0${VIRTUAL_ID}`;
  const isSource = (file) => resolve(file).startsWith(resolve(dir)) && /\.(json|ps1)$/.test(file);
  return {
    name: 'korvane-builtin-catalogue',
    resolveId(id) {
      return id === VIRTUAL_ID ? resolved : undefined;
    },
    load(id) {
      if (id !== resolved) return undefined;
      const catalogue = assembleCatalogue(dir);
      for (const file of catalogueSources(dir)) this.addWatchFile(file);
      // JSON.parse of one string literal is quicker to start than the same object as code.
      return `export default JSON.parse(${JSON.stringify(JSON.stringify(catalogue))});\n`;
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: OUTPUT_FILE, source: catalogueText(assembleCatalogue(dir)) });
    },
    handleHotUpdate({ file, server }) {
      if (!isSource(file)) return undefined;
      const module = server.moduleGraph.getModuleById(resolved);
      if (module) server.moduleGraph.invalidateModule(module);
      server.ws.send({ type: 'full-reload' });
      return [];
    },
  };
}

function main(args) {
  if (args.length !== 1) {
    console.error('usage: node scripts/catalogue.mjs <out.json>');
    return 2;
  }
  try {
    const out = resolve(args[0]);
    mkdirSync(dirname(out), { recursive: true });
    writeFileSync(out, catalogueText(assembleCatalogue()));
    return 0;
  } catch (error) {
    console.error(`catalogue: ${error.message}`);
    return 1;
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = main(process.argv.slice(2));
}
