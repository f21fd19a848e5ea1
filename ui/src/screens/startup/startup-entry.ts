import type { StartupProgram } from '../../bridge';

/** Hive and name together name an entry: the same name may sit in several places. */
export const entryKey = (entry: StartupProgram) => `${entry.hive}:${entry.name}`;

/** Machine-wide entries: only an elevated process may write their StartupApproved value. */
export const isSystemEntry = (entry: StartupProgram) => entry.hive === 'HKLM' || entry.hive === 'FolderAll';

export const isLocked = (entry: StartupProgram, elevated: boolean) => !elevated && isSystemEntry(entry);

const HIVE_LABELS: Record<string, string> = { HKLM: 'SYSTEM', FolderAll: 'SYSTEM FOLDER', Folder: 'FOLDER' };

export const hiveLabel = (hive: string) => HIVE_LABELS[hive] ?? 'USER';

export function switchTitle(entry: StartupProgram, elevated: boolean): string {
  if (isLocked(entry, elevated)) return 'Requires administrator';
  return entry.enabled ? 'Disable' : 'Enable';
}

export function countLine(list: readonly StartupProgram[]): string {
  const disabled = list.filter((entry) => !entry.enabled).length;
  return `${list.length} programs · ${disabled} disabled`;
}
