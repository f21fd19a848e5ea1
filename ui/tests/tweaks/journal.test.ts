import { describe, expect, it } from 'vitest';
import type { JournalRecord, RegEntry, ValuePreview } from '../../src/bridge';
import { differsFromOriginal, driftText, previewRow, restorableTweaks } from '../../src/tweaks/journal';

const record = (previousType: string | null, previous: string | null, more: Partial<JournalRecord> = {}): JournalRecord => ({
  tweakId: 't',
  path: 'HKCU:\\Software\\Test',
  name: 'Value',
  previousType,
  previous,
  recordedAt: '2026-12-16T07:00:00Z',
  ...more,
});

const reg = (Type: string, OriginalValue: string, more: Partial<RegEntry> = {}): RegEntry => ({
  Path: 'HKCU:\\Software\\Test',
  Name: 'Value',
  Value: '0',
  Type,
  OriginalValue,
  ...more,
});

describe('previous value against what Undo writes', () => {
  it.each<[string, JournalRecord, RegEntry | undefined, boolean]>([
    ['absent before, Undo deletes', record(null, null), reg('DWord', '<RemoveEntry>'), false],
    ['absent before, Undo writes 1', record(null, null), reg('DWord', '1'), true],
    ['7 before, Undo writes 1', record('REG_DWORD', '7'), reg('DWord', '1'), true],
    ['7 before, Undo deletes', record('REG_DWORD', '7'), reg('DWord', '<RemoveEntry>'), true],
    ['the same number in the definition\'s own spelling', record('REG_DWORD', '1'), reg('DWord', '+001'), false],
    ['a QWORD beyond 2^53', record('REG_QWORD', '18446744073709551615'), reg('QWord', '18446744073709551614'), true],
    ['the same number under another type', record('REG_SZ', '1'), reg('DWord', '1'), true],
    ['the same text', record('REG_SZ', 'Deny'), reg('String', 'Deny'), false],
    ['text differing only in case', record('REG_SZ', 'deny'), reg('String', 'Deny'), true],
    // ExpandString is written as REG_SZ, so Undo would lose the user's expandable type.
    ['REG_SZ against ExpandString', record('REG_SZ', '%TEMP%'), reg('ExpandString', '%TEMP%'), false],
    ['REG_EXPAND_SZ against ExpandString', record('REG_EXPAND_SZ', '%TEMP%'), reg('ExpandString', '%TEMP%'), true],
    ['the same bytes, decimal against 0x', record('REG_BINARY', '1,2,255'), reg('Binary', '0x01 0x02; 0xff'), false],
    ['other bytes', record('REG_BINARY', '1,2,3'), reg('Binary', '1,2'), true],
    ['no such value in the definition', record('REG_DWORD', '1'), undefined, true],
  ])('%s', (_, journal, entry, differs) => {
    expect(differsFromOriginal(journal, entry)).toBe(differs);
  });

  it('offers only tweaks of the catalogue with a differing value, matching key spellings', () => {
    const definitions: Record<string, { registry: RegEntry[] }> = {
      same: { registry: [reg('DWord', '1', { Path: 'HKEY_CURRENT_USER\\Software\\Test' })] },
      mixed: {
        registry: [reg('DWord', '1', { Path: 'hkcu:\\software\\test' }), reg('String', 'x', { Name: 'Other' })],
      },
    };
    const journal = [
      record('REG_DWORD', '1', { tweakId: 'same' }),
      record('REG_DWORD', '1', { tweakId: 'mixed' }),
      record('REG_SZ', 'mine', { tweakId: 'mixed', name: 'Other' }),
      record('REG_DWORD', '9', { tweakId: 'gone' }),
    ];
    const offered = restorableTweaks(journal, (id) => definitions[id]);
    expect(Object.keys(offered)).toEqual(['mixed']);
    expect(offered.mixed!.map((one) => one.name)).toEqual(['Other']);
  });
});

describe('value texts', () => {
  const value = (more: Partial<ValuePreview>): ValuePreview => ({
    path: 'HKLM:\\SOFTWARE\\Policies\\Test',
    name: 'Allow',
    type: 'DWord',
    current: '1',
    current_type: 'REG_DWORD',
    new: '0',
    unchanged: false,
    problem: null,
    ...more,
  });

  it.each<[string, Partial<ValuePreview>, string, string]>([
    ['a change', {}, '1 (REG_DWORD)', '0 (REG_DWORD)'],
    ['an absent value', { current: null, current_type: '' }, 'absent', '0 (REG_DWORD)'],
    ['a delete', { new: null }, '1 (REG_DWORD)', 'delete'],
    ['an equal value', { current: '0', unchanged: true }, '0 (REG_DWORD)', 'unchanged'],
    ['ExpandString, written as REG_SZ', { type: 'ExpandString', current: '', current_type: 'REG_SZ', new: '%TEMP%' }, '(empty) (REG_SZ)', '%TEMP% (REG_SZ)'],
  ])('preview of %s', (_, more, current, next) => {
    const row = previewRow(value(more));
    expect([row.value, row.current, row.next]).toEqual(['HKLM:\\SOFTWARE\\Policies\\Test\\Allow', current, next]);
  });

  it('words a drifted value and one that came back after Korvane removed it', () => {
    const drift = { path: 'HKCU:\\X', name: 'V', expected: '0', expectedType: 'REG_DWORD', current: '1', currentType: 'REG_DWORD' };
    expect(driftText(drift)).toBe('is 1 (REG_DWORD); Korvane set 0 (REG_DWORD)');
    expect(driftText({ ...drift, expected: null, expectedType: null })).toBe('is 1 (REG_DWORD) again; Korvane removed it');
    expect(driftText({ ...drift, current: null, currentType: null })).toBe('is absent; Korvane set 0 (REG_DWORD)');
  });
});
