// What the page makes of the core's change journal and drift answers: which applied tweaks can be
// put back to the user's own previous values (those that differ from what Undo would write), and
// the registry value texts in the form the page shows them.
import type { CatalogueEntry, DriftValue, JournalRecord, RegEntry, ValuePreview } from '../bridge';

export const REMOVE_ENTRY = '<RemoveEntry>';

/** The registry type a definition's type word writes ("ExpandString" is written as REG_SZ). */
const WRITTEN_TYPE: Record<string, string> = {
  String: 'REG_SZ',
  ExpandString: 'REG_SZ',
  DWord: 'REG_DWORD',
  QWord: 'REG_QWORD',
  Binary: 'REG_BINARY',
};

/** A key path in one spelling: drive colon dropped, long hive names shortened, any letter case. */
export function keyOf(path: string, name: string): string {
  const plain = path.replaceAll(':\\', '\\').replaceAll(':/', '\\');
  const cut = plain.indexOf('\\');
  const hive = (cut < 0 ? plain : plain.slice(0, cut)).toUpperCase();
  const short =
    { HKEY_CLASSES_ROOT: 'HKCR', HKEY_CURRENT_USER: 'HKCU', HKEY_LOCAL_MACHINE: 'HKLM', HKEY_USERS: 'HKU' }[hive] ?? hive;
  const rest = cut < 0 ? '' : plain.slice(cut + 1).replace(/\\+$/, '');
  return `${short}\\${rest}\\${name}`.toLowerCase();
}

function wholeNumber(text: string): bigint | null {
  const match = /^\+?(\d+)$/.exec(text.trim());
  return match ? BigInt(match[1]!) : null;
}

/** A byte list as a definition writes it (decimal or 0x pieces, cut at spaces, commas, semicolons). */
function byteList(text: string): number[] | null {
  const bytes: number[] = [];
  for (const piece of text.trim().split(/[\t\n\f\r ,;]+/).filter((part) => part !== '')) {
    const hex = /^(?:0[xX])+\+?([0-9a-fA-F]+)$/.exec(piece);
    const value = hex ? parseInt(hex[1]!, 16) : wholeNumber(piece) === null ? NaN : Number(wholeNumber(piece));
    if (!(value >= 0 && value <= 255)) return null;
    bytes.push(value);
  }
  return bytes;
}

/** Whether a value of `type` shown as `shown` is what the definition text `text` of `word` writes. */
export function sameValue(type: string, shown: string, word: string, text: string): boolean {
  if (WRITTEN_TYPE[word] !== type) return false;
  switch (type) {
    case 'REG_DWORD':
    case 'REG_QWORD': {
      const [a, b] = [wholeNumber(shown), wholeNumber(text)];
      return a !== null && a === b;
    }
    case 'REG_BINARY': {
      const [a, b] = [byteList(shown), byteList(text)];
      return a !== null && b !== null && a.join(',') === b.join(',');
    }
    default:
      return shown === text;
  }
}

/** Whether putting back the journal's value would leave something other than Undo leaves. */
export function differsFromOriginal(record: JournalRecord, entry: RegEntry | undefined): boolean {
  if (!entry) return true;
  const undoDeletes = entry.OriginalValue === REMOVE_ENTRY;
  if (record.previous === null || record.previousType === null) return !undoDeletes;
  if (undoDeletes) return true;
  return !sameValue(record.previousType, record.previous, entry.Type, entry.OriginalValue);
}

/**
 * The journal's records of each tweak whose own previous values differ from the OriginalValue
 * texts of its catalogue entry (what Undo writes back), keyed by tweak id.
 */
export function restorableTweaks(
  journal: JournalRecord[],
  definition: (id: string) => Pick<CatalogueEntry, 'registry'> | undefined,
): Record<string, JournalRecord[]> {
  const byTweak: Record<string, JournalRecord[]> = {};
  for (const record of journal) (byTweak[record.tweakId] ??= []).push(record);
  const offered: Record<string, JournalRecord[]> = {};
  for (const [id, records] of Object.entries(byTweak)) {
    const def = definition(id);
    if (!def) continue;
    const entries = new Map((def.registry ?? []).map((entry) => [keyOf(entry.Path, entry.Name), entry]));
    const differing = records.filter((record) => differsFromOriginal(record, entries.get(keyOf(record.path, record.name))));
    if (differing.length > 0) offered[id] = differing;
  }
  return offered;
}

/** A value as the page shows it: the text with its registry type, or "absent". */
export function shownValue(text: string | null, type: string | null): string {
  if (text === null) return 'absent';
  const shown = text === '' ? '(empty)' : text;
  return type ? `${shown} (${type})` : shown;
}

export interface PreviewRow {
  /** "HKCU:\...\Name", as the definition names it. */
  value: string;
  current: string;
  /** "delete", the new value, or "unchanged". */
  next: string;
  unchanged: boolean;
  problem: string | null;
}

/** One preview line per registry value: "current → new", "delete" or "unchanged". */
export function previewRow(value: ValuePreview): PreviewRow {
  const newType = WRITTEN_TYPE[value.type] ?? value.type;
  const current = shownValue(value.current, value.current_type || null);
  const next = value.unchanged ? 'unchanged' : value.new === null ? 'delete' : shownValue(value.new, newType);
  return {
    value: `${value.path}\\${value.name}`,
    current,
    next,
    unchanged: value.unchanged,
    problem: value.problem,
  };
}

/** How a drifted value reads on the recovery screen, after its name. */
export function driftText(value: DriftValue): string {
  const now = shownValue(value.current, value.currentType);
  if (value.expected === null) return `is ${now} again; Korvane removed it`;
  return `is ${now}; Korvane set ${shownValue(value.expected, value.expectedType)}`;
}
