import { describe, expect, it } from 'vitest';
import type { Catalogue } from '../../src/catalogue/types';
import { planImport, selectionOfApplied, withImportedQueue, writeSelection } from '../../src/tweaks/selection';
import { applied, entry, facts, idle, queued, statesFor } from './rules/fixtures';

describe('writing a selection file', () => {
  it('writes what `korvane export` writes', () => {
    const tweaks = [{ id: 'telemetry' }, { id: 'keyboard', option: 'uk' }];
    const text = writeSelection(tweaks);
    expect(text).toBe(
      [
        '{',
        '  "format": "korvane-selection",',
        '  "version": 1,',
        '  "tweaks": [',
        '    {',
        '      "id": "telemetry"',
        '    },',
        '    {',
        '      "id": "keyboard",',
        '      "option": "uk"',
        '    }',
        '  ]',
        '}',
        '',
      ].join('\n'),
    );
    expect(writeSelection([])).toBe('{\n  "format": "korvane-selection",\n  "version": 1,\n  "tweaks": []\n}\n');
  });
});

const catalogue: Catalogue = {
  plain: entry(),
  keyboard: entry({
    category: 'preferences',
    options: [
      { id: 'us', label: 'US' },
      { id: 'uk', label: 'UK' },
    ],
  }),
  broken: entry({ disabled: true, disabled_reason: 'Windows removed the setting.' }),
  retired: entry({ deprecated: true }),
  snap_layouts: entry({ compatibility: 'windows_11' }),
  shader_cache: entry({ compatibility: 'nvidia' }),
  usb_suspend: entry({ laptop_warning: 'Drains the battery faster.' }),
  disable_cpu_core_parking: entry(),
  enable_game_mode: entry(),
  done_already: entry(),
};

describe('what an import queues on this machine', () => {
  it.each([
    ['an id in the catalogue', [{ id: 'plain' }], facts(), [{ id: 'plain' }], []],
    ['an option the entry has', [{ id: 'keyboard', option: 'uk' }], facts(), [{ id: 'keyboard', option: 'uk' }], []],
    ['no option on an entry with options: the first', [{ id: 'keyboard' }], facts(), [{ id: 'keyboard', option: 'us' }], []],
    ['an unknown id', [{ id: 'telemetry_v0' }], facts(), [], [["telemetry_v0", "this Korvane's catalogue has no such tweak"]]],
    ['an inherited member name', [{ id: 'constructor' }], facts(), [], [['constructor', "this Korvane's catalogue has no such tweak"]]],
    [
      'an option the entry lacks',
      [{ id: 'keyboard', option: 'fr' }],
      facts(),
      [],
      [['keyboard', 'it has no option "fr" (its options: us, uk)']],
    ],
    ['an option on an entry without options', [{ id: 'plain', option: 'uk' }], facts(), [], [['plain', 'it has no options, so "uk" cannot be chosen']]],
    ['a disabled tweak', [{ id: 'broken' }], facts(), [], [['broken', 'not compatible with this PC: it is disabled: Windows removed the setting.']]],
    ['a deprecated tweak', [{ id: 'retired' }], facts(), [], [['retired', 'not compatible with this PC: it is deprecated']]],
    ['a Windows 11 tweak on Windows 10', [{ id: 'snap_layouts' }], facts({ windows11: false }), [], [['snap_layouts', 'not compatible with this PC: it needs Windows 11']]],
    ['an NVIDIA tweak without one', [{ id: 'shader_cache' }], facts({ nvidia: false }), [], [['shader_cache', 'not compatible with this PC: it needs an NVIDIA graphics card']]],
    ['a battery-costly tweak on a PC with a battery', [{ id: 'usb_suspend' }], facts({ battery: true }), [], [['usb_suspend', 'not offered on this PC: it costs battery life on a PC with a battery']]],
    ['the same on a desktop', [{ id: 'usb_suspend' }], facts(), [{ id: 'usb_suspend' }], []],
    ['an X3D-excluded tweak on an X3D processor', [{ id: 'disable_cpu_core_parking' }], facts({ x3d: true }), [], [['disable_cpu_core_parking', "not offered on this PC: it works against the X3D processor's own core management"]]],
    ['Game Mode with Medal installed', [{ id: 'enable_game_mode' }], facts({ medal: true }), [], [['enable_game_mode', 'not offered on this PC: Medal switches Game Mode itself']]],
    ['an applied tweak', [{ id: 'done_already' }], facts(), [], [['done_already', 'it is already applied']]],
  ])('%s', (_, items, machine, queue, skipped) => {
    const states = statesFor(catalogue, { done_already: applied });
    expect(planImport(items, catalogue, states, machine)).toEqual({
      queue,
      skipped: skipped.map(([id, reason]) => ({ id, reason })),
    });
  });

  it('keeps file order, and the queue becomes the file’s tweaks only', () => {
    const states = statesFor(catalogue, { done_already: applied, usb_suspend: queued, broken: { ...idle, status: 'error', error: 'x' } });
    const plan = planImport([{ id: 'keyboard', option: 'uk' }, { id: 'nope' }, { id: 'plain' }], catalogue, states, facts());
    expect(plan.queue.map(({ id }) => id)).toEqual(['keyboard', 'plain']);
    const next = withImportedQueue(states, plan);
    expect(Object.keys(next).filter((id) => next[id]!.enabled)).toEqual(['plain', 'keyboard', 'done_already']);
    expect(next.done_already).toBe(states.done_already);
    expect(next.broken).toEqual({ enabled: false, status: 'error', error: 'x' });
  });
});

describe('the applied tweaks as a selection', () => {
  it('lists applied tweaks in catalogue order with the option in force', () => {
    const states = statesFor(catalogue, { keyboard: applied, plain: applied, usb_suspend: queued });
    expect(selectionOfApplied(catalogue, states, { keyboard: 'uk' })).toEqual([{ id: 'plain' }, { id: 'keyboard', option: 'uk' }]);
    // Never chosen (or no longer offered): the first option is the one that was applied.
    expect(selectionOfApplied(catalogue, states, { keyboard: 'gone' })).toEqual([{ id: 'plain' }, { id: 'keyboard', option: 'us' }]);
  });
});
