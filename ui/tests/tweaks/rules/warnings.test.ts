import { describe, expect, it } from 'vitest';
import { builtInCatalogue } from '../../support/builtin-catalogue';
import type { CatalogueEntry } from '../../../src/catalogue/types';
import { machineFacts, WARNING_KINDS, warningFor, type MachineFacts } from '../../../src/tweaks/rules';
import type { WarningKind } from '../../../src/tweaks/types';
import { entry, facts, info } from './fixtures';

const X3D_TEXT = {
  cores:
    'Your X3D CPU benefits from Windows managing core frequencies dynamically. This tweak can reduce performance on X3D, we recommend skipping it.',
  gameBar:
    'Ryzen X3D processors rely on Xbox Game Bar for per-game core frequency scheduling. Disabling it may reduce X3D performance gains.',
  fullscreen:
    'Ryzen X3D processors benefit from Fullscreen Optimisations for Windows scheduler integration. Disabling this may reduce X3D performance gains in some titles.',
  throttling:
    'Your X3D CPU relies on Windows dynamically managing power states across CCDs. Disabling power throttling can interfere with this and reduce performance.',
};
const IRREVERSIBLE = 'This change is recovered through Windows System Restore instead of the individual Undo button.';
const REBOOT = 'This tweak needs a Windows reboot before the change fully takes effect.';
const MODERATE = 'This tweak changes a more sensitive setting. Review the details before applying.';
const MEDAL = 'Medal is detected on this system. Medal manages Game Mode automatically and may override this setting.';

const everything: Partial<CatalogueEntry> = {
  laptop_warning: 'Costs battery.',
  undoable: false,
  show_warning: true,
  warning_text: 'Own words.',
  requires_reboot: true,
  risk: 'moderate',
};

describe('warningFor', () => {
  it.each<[string, string, Partial<CatalogueEntry>, MachineFacts, WarningKind | null, string | null]>([
    ['plain tweak', 'tweak', {}, facts(), null, null],
    ['laptop warning with battery, before all else', 'disable_game_bar', everything, facts({ battery: true, x3d: true }), 'battery', 'Costs battery.'],
    ['laptop warning without battery', 'tweak', { laptop_warning: 'Costs battery.' }, facts({ laptop: true }), null, null],
    ['X3D before the entry’s own flags', 'disable_cpu_core_parking', everything, facts({ x3d: true }), 'compatibility', X3D_TEXT.cores],
    ['Medal with Game Mode', 'enable_game_mode', everything, facts({ medal: true }), 'compatibility', MEDAL],
    ['Medal with another tweak', 'tweak', {}, facts({ medal: true }), null, null],
    ['not undoable', 'tweak', everything, facts(), 'irreversible', IRREVERSIBLE],
    ['not undoable but always first', 'tweak', { undoable: false, always_first: true }, facts(), null, null],
    ['own warning text before reboot', 'tweak', { ...everything, undoable: true }, facts(), 'moderate', 'Own words.'],
    ['show_warning with empty text, rebooting', 'tweak', { show_warning: true, warning_text: '', requires_reboot: true, risk: 'moderate' }, facts(), 'reboot', REBOOT],
    ['show_warning with empty text, moderate risk', 'tweak', { show_warning: true, warning_text: '', risk: 'moderate' }, facts(), 'moderate', MODERATE],
    ['warning text without show_warning', 'tweak', { warning_text: 'Own words.' }, facts(), null, null],
  ])('%s', (_case, id, fields, machine, kind, text) => {
    const warning = warningFor(id, entry(fields), machine);
    expect(warning && { kind: warning.kind, text: warning.text }).toEqual(kind && { kind, text });
  });

  it('gives each X3D tweak of the built-in catalogue its compatibility text', () => {
    const x3d = machineFacts(info({ cpu_brand: 'AMD Ryzen 7 9800X3D' }), false);
    const texts = Object.fromEntries(
      ['high_performance_power_plan', 'disable_cpu_core_parking', 'disable_game_bar', 'disable_fullscreen_optimizations', 'disable_power_throttling'].map(
        (id) => [id, warningFor(id, builtInCatalogue[id]!, x3d)],
      ),
    );
    expect(texts).toEqual({
      high_performance_power_plan: expect.objectContaining({ kind: 'compatibility', text: X3D_TEXT.cores }),
      disable_cpu_core_parking: expect.objectContaining({ kind: 'compatibility', text: X3D_TEXT.cores }),
      disable_game_bar: expect.objectContaining({ kind: 'compatibility', text: X3D_TEXT.gameBar }),
      disable_fullscreen_optimizations: expect.objectContaining({ kind: 'compatibility', text: X3D_TEXT.fullscreen }),
      disable_power_throttling: expect.objectContaining({ kind: 'compatibility', text: X3D_TEXT.throttling }),
    });
  });

  it('carries the look of its kind', () => {
    expect(warningFor('tweak', entry({ requires_reboot: true }), facts())).toEqual({
      kind: 'reboot',
      text: REBOOT,
      ...WARNING_KINDS.reboot,
    });
  });
});

describe('WARNING_KINDS', () => {
  it.each<[WarningKind, string, string, string, string, string]>([
    ['battery', 'Battery life', 'Battery', '#38bdf8', 'rgba(56, 189, 248, 0.08)', 'rgba(56, 189, 248, 0.22)'],
    ['reboot', 'Reboot required', 'Restart', '#eab308', 'rgba(234, 179, 8, 0.08)', 'rgba(234, 179, 8, 0.22)'],
    ['irreversible', 'Restore protected', 'Recovery', '#eab308', 'rgba(234, 179, 8, 0.08)', 'rgba(234, 179, 8, 0.22)'],
    ['moderate', 'Moderate risk', 'Review', '#f97316', 'rgba(249, 115, 22, 0.08)', 'rgba(249, 115, 22, 0.24)'],
    ['compatibility', 'Compatibility', 'Notice', '#c084fc', 'rgba(192, 132, 252, 0.08)', 'rgba(192, 132, 252, 0.24)'],
  ])('%s', (kind, label, icon, color, bg, border) => {
    expect(WARNING_KINDS[kind]).toEqual({ label, icon, color, bg, border });
  });
});
