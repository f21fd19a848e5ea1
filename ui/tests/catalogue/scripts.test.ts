import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { assembleCatalogue } from '../../scripts/catalogue.mjs';
import { isAllowedCommand } from './allowed-commands';
import { catalogueScripts, coreExplorerRestarts } from './catalogue-files';
import { scriptProblems } from './powershell';

const fixture = (name: string) => readFileSync(new URL(`../fixtures/powershell/${name}`, import.meta.url), 'utf8');
const scripts = catalogueScripts();

describe('catalogue scripts', () => {
  it('are all found', () => {
    expect(scripts.length).toBeGreaterThan(60);
  });

  it('parse as Windows PowerShell 5.1 and invoke only allowed commands', () => {
    const problems = scripts.flatMap(({ name, text }) => scriptProblems(text, isAllowedCommand).map((p) => `${name} ${p}`));
    expect(problems).toEqual([]);
  });
});

describe('the script check', () => {
  // Each problem found matches one of the patterns, and each pattern matches a problem found.
  it.each<[string, RegExp[]]>([
    ['misspelt-cmdlet.ps1', [/^line 3: "Get-ItemPropery" is not an allowed command$/]],
    ['powershell7-only.ps1', [/^line 1: syntax error near ".*\?\?"$/, /^line 2: "&&" between pipelines needs PowerShell 7$/]],
    ['unclosed-block.ps1', [/^line \d: (missing|syntax error)/]],
    ['run-time-name.ps1', [/^line 2: a command named at run time cannot be checked$/]],
  ])('finds what is wrong in %s', (name, patterns) => {
    const problems = scriptProblems(fixture(name), isAllowedCommand);
    expect(problems.filter((problem) => !patterns.some((pattern) => pattern.test(problem)))).toEqual([]);
    expect(patterns.filter((pattern) => !problems.some((problem) => pattern.test(problem)))).toEqual([]);
  });

  it.each([
    ['powercfg.exe /list', true],
    ['POWERCFG /list', true],
    ['set-itemproperty -Path x -Name y -Value 1', true],
    ['sleep 1', false],
    ['Get-Process | % { $_ }', false],
    ['notepad.exe', false],
    ['function Set-Thing { Write-Output 1 }\nSet-Thing', true],
    ['& "C:\\Windows\\System32\\reg.exe" add x', false],
    ['& "reg.exe" query x', true],
  ])('judges %j allowed: %s', (script, allowed) => {
    expect(scriptProblems(`${script}\n`, isAllowedCommand).length === 0).toBe(allowed);
  });
});

describe('Explorer restarts', () => {
  const { long, short } = coreExplorerRestarts();
  const catalogue = assembleCatalogue();
  const scriptsOf = (entry: Record<string, unknown>) => {
    const options = (entry.options as Record<string, unknown>[] | undefined) ?? [];
    return [entry, ...options].flatMap((part) => [part.apply_script, part.undo_script]).filter((s): s is string => typeof s === 'string');
  };
  const restartsExplorer = (script: string) => /Stop-Process\s+-Name\s+['"]?explorer\b/i.test(script);

  it('are read from the core', () => {
    expect(long.startsWith(`${short}; Start-Sleep`)).toBe(true);
  });

  it('are written in the core\'s exact words wherever an entry declares one, so a batch can defer them', () => {
    const declared = Object.entries(catalogue).filter(([, entry]) => entry.needs_explorer_restart);
    const restarting = declared.filter(([, entry]) => scriptsOf(entry).some(restartsExplorer));
    // Whatever stops Explorer once the core's texts are taken out is a restart a batch cannot defer.
    const undeferrable = restarting
      .filter(([, entry]) => scriptsOf(entry).some((script) => restartsExplorer(script.split(long).join('').split(short).join(''))))
      .map(([id]) => id);
    expect(restarting.length).toBeGreaterThan(0);
    expect(undeferrable).toEqual([]);
  });
});
