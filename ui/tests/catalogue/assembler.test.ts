import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import {
  assembleCatalogue,
  builtinCataloguePlugin,
  CatalogueError,
  catalogueText,
  OUTPUT_FILE,
  VIRTUAL_ID,
} from '../../scripts/catalogue.mjs';

let root: string;
afterEach(() => rmSync(root, { recursive: true, force: true }));

const tweak = (name: string, more: Record<string, unknown> = {}) => ({
  name,
  description: `${name}.`,
  category: 'preferences',
  tags: ['system'],
  impact: 'low',
  risk: 'safe',
  targets: ['system'],
  compatibility: 'all',
  requires_admin: false,
  default_enabled: false,
  ...more,
});
const record = { Path: 'HKCU:\\Software\\Test', Name: 'A', Value: '1', Type: 'DWord', OriginalValue: '<RemoveEntry>' };

/** A catalogue folder: group name -> {entries: JSON text or object, scripts: file name -> content}. */
function makeCatalogue(groups: Record<string, { entries: unknown; scripts?: Record<string, string | Buffer> }>) {
  root = mkdtempSync(join(tmpdir(), 'korvane-catalogue-'));
  for (const [group, { entries, scripts = {} }] of Object.entries(groups)) {
    mkdirSync(join(root, group, 'scripts'), { recursive: true });
    writeFileSync(join(root, group, 'entries.json'), typeof entries === 'string' ? entries : JSON.stringify(entries));
    for (const [name, content] of Object.entries(scripts)) writeFileSync(join(root, group, 'scripts', name), content);
  }
  return root;
}

function problemsOf(dir: string, groups: string[]): string[] {
  try {
    assembleCatalogue(dir, groups);
  } catch (error) {
    if (error instanceof CatalogueError) return error.problems;
    throw error;
  }
  return [];
}

describe('catalogue assembly', () => {
  it('puts each script after the registry, an option\'s into the option, and lets a later group replace an id in place', () => {
    const dir = makeCatalogue({
      first: {
        entries: {
          kept: tweak('Kept', { registry: [record] }),
          replaced: tweak('Old', { registry: [record] }),
        },
      },
      second: {
        entries: {
          replaced: tweak('New', { registry: [record], needs_explorer_restart: true, definition_version: 2 }),
          chooser: tweak('Chooser', { options: [{ id: 'a', label: 'A' }] }),
        },
        scripts: {
          'replaced.apply.ps1': 'Write-Output 1\n',
          'replaced.undo.ps1': 'Write-Output 2\nWrite-Output 3\n',
          'chooser.a.apply.ps1': 'Write-Output a\n',
          'chooser.undo.ps1': 'Write-Output u\n',
        },
      },
    });
    const catalogue = assembleCatalogue(dir, ['first', 'second']);
    expect(Object.keys(catalogue)).toEqual(['kept', 'replaced', 'chooser']);
    const replaced = catalogue.replaced!;
    expect(replaced.name).toBe('New');
    expect(Object.keys(replaced).slice(-5)).toEqual(['registry', 'apply_script', 'undo_script', 'needs_explorer_restart', 'definition_version']);
    expect([replaced.apply_script, replaced.undo_script]).toEqual(['Write-Output 1', 'Write-Output 2\nWrite-Output 3']);
    expect(catalogue.chooser!.undo_script).toBe('Write-Output u');
    expect(catalogue.chooser!.options).toEqual([{ id: 'a', label: 'A', apply_script: 'Write-Output a' }]);
    expect(catalogue.kept).not.toHaveProperty('apply_script');
  });

  it.each<[string, Record<string, unknown>, Record<string, string | Buffer>, RegExp]>([
    ['a script of no entry', { a: tweak('A', { registry: [record] }) }, { 'b.apply.ps1': 'x\n' }, /b\.apply\.ps1: no entry "b"/],
    ['a script of no option', { a: tweak('A', { options: [{ id: 'x', label: 'X' }] }) }, { 'a.x.apply.ps1': 'x\n', 'a.y.apply.ps1': 'y\n' }, /a\.y\.apply\.ps1: entry "a" has no option "y"/],
    ['a misnamed file', { a: tweak('A', { registry: [record] }) }, { 'a.apply.txt': 'x\n' }, /a\.apply\.txt: not named/],
    ['CR line ends', { a: tweak('A', { registry: [record] }) }, { 'a.apply.ps1': 'x\r\ny\r\n' }, /a\.apply\.ps1: has CR line ends/],
    ['a byte-order mark', { a: tweak('A', { registry: [record] }) }, { 'a.apply.ps1': '\uFEFFx\n' }, /a\.apply\.ps1: starts with a byte-order mark/],
    ['no final newline', { a: tweak('A', { registry: [record] }) }, { 'a.apply.ps1': 'x' }, /a\.apply\.ps1: must end with exactly one newline/],
    ['two final newlines', { a: tweak('A', { registry: [record] }) }, { 'a.apply.ps1': 'x\n\n' }, /a\.apply\.ps1: must end with exactly one newline/],
    ['bytes that are not UTF-8', { a: tweak('A', { registry: [record] }) }, { 'a.apply.ps1': Buffer.from([0x78, 0xff, 0x0a]) }, /a\.apply\.ps1: not UTF-8/],
    ['a script text in the JSON', { a: tweak('A', { registry: [record], apply_script: 'x' }) }, {}, /"a" carries apply_script/],
    ['an entry that changes nothing', { a: tweak('A') }, {}, /"a" changes nothing/],
    ['an option that changes nothing', { a: tweak('A', { options: [{ id: 'x', label: 'X' }] }) }, {}, /"a" option "x" changes nothing/],
    ['an Explorer restart with no script', { a: tweak('A', { registry: [record], needs_explorer_restart: true }) }, {}, /"a" declares an Explorer restart but has no script file/],
  ])('refuses %s', (_, entries, scripts, problem) => {
    const problems = problemsOf(makeCatalogue({ group: { entries, scripts } }), ['group']);
    expect(problems).toEqual([expect.stringMatching(problem)]);
  });

  it('refuses an id written twice in one group and an entries file that does not parse', () => {
    const dir = makeCatalogue({
      twice: { entries: `{"a": ${JSON.stringify(tweak('A', { registry: [record] }))}, "a": ${JSON.stringify(tweak('B', { registry: [record] }))}}` },
      broken: { entries: '{"a": ' },
    });
    expect(problemsOf(dir, ['twice', 'broken'])).toEqual(['twice/entries.json: "a" appears twice', expect.stringMatching(/^broken\/entries\.json: /)]);
  });
});

describe('the built-in catalogue outside the page', () => {
  it('is written by the command line exactly as the service serves it', () => {
    root = mkdtempSync(join(tmpdir(), 'korvane-catalogue-cli-'));
    const out = join(root, 'nested', 'builtin.json');
    execFileSync(process.execPath, [new URL('../../scripts/catalogue.mjs', import.meta.url).pathname, out]);
    const text = readFileSync(out, 'utf8');
    expect(text).toBe(catalogueText(assembleCatalogue()));
    expect(Object.keys(JSON.parse(text))).toHaveLength(83);
  });

  it('is the build plugin\'s module and catalogue.json asset', async () => {
    root = mkdtempSync(join(tmpdir(), 'korvane-catalogue-plugin-'));
    const plugin = builtinCataloguePlugin() as unknown as Record<string, (...args: unknown[]) => unknown>;
    const emitted: { fileName: string; source: string }[] = [];
    const watched: string[] = [];
    const context = { emitFile: (file: { fileName: string; source: string }) => emitted.push(file), addWatchFile: (f: string) => watched.push(f) };
    const id = plugin.resolveId!.call(context, VIRTUAL_ID) as string;
    const code = plugin.load!.call(context, id) as string;
    writeFileSync(join(root, 'module.mjs'), code);
    const { default: loaded } = (await import(join(root, 'module.mjs'))) as { default: unknown };
    plugin.generateBundle!.call(context);

    const catalogue = assembleCatalogue();
    expect(loaded).toEqual(catalogue);
    expect(emitted).toEqual([{ type: 'asset', fileName: OUTPUT_FILE, source: catalogueText(catalogue) }]);
    expect(watched.filter((file) => file.endsWith('.ps1')).length).toBeGreaterThan(60);
  });
});
