import { describe, expect, it } from 'vitest';
import type { Catalogue } from '../../src/catalogue/types';
import { planImport, selectionOfApplied, withImportedQueue } from '../../src/tweaks/selection';
import { describeSelectionError, readSelection, writeSelection } from '../../src/tweaks/selection-file';
import { applied, entry, facts, idle, queued, statesFor } from './rules/fixtures';

const file = (...lines: string[]) => lines.join('\n');

describe('reading a selection file', () => {
  it.each([
    [
      'an id and an id with its option',
      '{"format": "korvane-selection", "version": 1, "tweaks": [{"id": "telemetry"}, {"id": "keyboard", "option": "uk"}]}',
      [{ id: 'telemetry' }, { id: 'keyboard', option: 'uk' }],
    ],
    [
      'members it does not know, in the file and in an item',
      '{"format": "korvane-selection", "version": 1, "made_by": {"x": [1]}, "tweaks": [{"id": "a", "note": null}]}',
      [{ id: 'a' }],
    ],
    ['no tweaks', '{"tweaks": [], "version": 1, "format": "korvane-selection"}', []],
    ['a byte order mark first', '\uFEFF{"format": "korvane-selection", "version": 1, "tweaks": []}', []],
    ['escapes in an id', '{"format": "korvane-selection", "version": 1, "tweaks": [{"id": "a\\u00e9\\n"}]}', [{ id: 'a\u00e9\n' }]],
  ])('takes %s', (_, text, tweaks) => {
    expect(readSelection(text)).toEqual({ ok: true, tweaks });
  });

  it.each([
    ['an empty file', '', 1, 'syntax error: the file is empty'],
    [
      'a trailing comma',
      file('{"format": "korvane-selection",', ' "version": 1,', ' "tweaks": [', '  {"id": "a"},', ' ]', '}'),
      5,
      "syntax error: unexpected \"]\"; expected a value",
    ],
    ['an unclosed object', file('{"format": "korvane-selection",', ' "version": 1'), 2, "syntax error: unexpected end of file; expected ',' or '}'"],
    ['text after the document', '{"format": "korvane-selection", "version": 1, "tweaks": []} x', 1, 'syntax error: unexpected "x" after the document'],
    ['a raw line break in a text', '{"format": "korvane-\nselection"}', 1, 'syntax error: a control character must be escaped in a text'],
    ['a list', '[]', 1, 'not a selection file: the file must hold one JSON object'],
    ['no format', '{"version": 1, "tweaks": []}', 1, 'not a selection file: "format" is missing'],
    [
      'another format',
      file('{', '  "format": "korvane-profile",', '  "version": 1, "tweaks": []}'),
      2,
      'not a selection file: "format" must be "korvane-selection", not the text "korvane-profile"',
    ],
    ['no version', '{"format": "korvane-selection", "tweaks": []}', 1, '"version" is missing'],
    [
      'a later version',
      file('{"format": "korvane-selection",', '"version": 2, "tweaks": []}'),
      2,
      'version 2 is not supported; this Korvane reads version 1',
    ],
    ['a version as text', '{"format": "korvane-selection", "version": "1", "tweaks": []}', 1, '"version" must be a whole number, not the text "1"'],
    ['a fractional version', '{"format": "korvane-selection", "version": 1.0, "tweaks": []}', 1, '"version" must be a whole number, not the number 1.0'],
    ['a negative version', '{"format": "korvane-selection", "version": -1, "tweaks": []}', 1, '"version" must be a whole number, not the number -1'],
    ['no tweaks', '{"format": "korvane-selection", "version": 1}', 1, '"tweaks" is missing'],
    ['tweaks as an object', '{"format": "korvane-selection", "version": 1, "tweaks": {}}', 1, '"tweaks" must be a list, not an object'],
    [
      'an item that is not an object',
      file('{"format": "korvane-selection", "version": 1, "tweaks": [', '  {"id": "a"},', '  "b"', ']}'),
      3,
      'tweaks[1] must be an object, not the text "b"',
    ],
    ['an item without an id', '{"format": "korvane-selection", "version": 1, "tweaks": [{"option": "uk"}]}', 1, 'tweaks[0]: "id" is missing'],
    ['an empty id', '{"format": "korvane-selection", "version": 1, "tweaks": [{"id": ""}]}', 1, 'tweaks[0]: "id" must be a non-empty text, not the text ""'],
    ['a numeric id', '{"format": "korvane-selection", "version": 1, "tweaks": [{"id": 7}]}', 1, 'tweaks[0]: "id" must be a non-empty text, not the number 7'],
    [
      'an option that is not text',
      '{"format": "korvane-selection", "version": 1, "tweaks": [{"id": "a", "option": true}]}',
      1,
      'tweaks[0]: "option" must be a non-empty text, not true',
    ],
    [
      'an id listed twice',
      file('{"format": "korvane-selection", "version": 1, "tweaks": [', '  {"id": "a"},', '  {"id": "b"},', '  {"id": "a", "option": "x"}', ']}'),
      4,
      'tweaks[2]: "a" is listed twice (first on line 2)',
    ],
    [
      'a member name given twice',
      file('{"format": "korvane-selection",', ' "version": 1,', ' "version": 1, "tweaks": []}'),
      3,
      '"version" is given twice in the same object',
    ],
  ])('refuses %s, naming the line', (_, text, line, reason) => {
    expect(readSelection(text)).toEqual({ ok: false, error: { line, reason } });
  });

  it('names the file and the line in the message shown', () => {
    expect(describeSelectionError('office.json', { line: 3, reason: 'why' })).toBe('office.json:3: why');
    expect(describeSelectionError('office.json', { line: 0, reason: 'why' })).toBe('office.json: why');
  });
});

describe('writing a selection file', () => {
  it('writes what `korvane export` writes, and reads back the same', () => {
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
    expect(readSelection(text)).toEqual({ ok: true, tweaks });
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
