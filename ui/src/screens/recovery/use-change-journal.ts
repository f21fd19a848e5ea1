import { useEffect, useState } from 'preact/hooks';
import { getChangeJournal, type JournalRecord } from '../../bridge';

/**
 * The core's journal of previous values, read again whenever the set of applied tweaks changes
 * (a batch, an undo). A failed read shows as an empty journal: the screen then offers only Undo.
 */
export function useChangeJournal(applied: string[]): JournalRecord[] {
  const [journal, setJournal] = useState<JournalRecord[]>([]);
  const key = [...applied].sort().join('\n');
  useEffect(() => {
    // The journal holds records of applied tweaks only.
    if (key === '') {
      setJournal([]);
      return;
    }
    let current = true;
    getChangeJournal().then(
      (records) => current && setJournal(Array.isArray(records) ? records : []),
      () => current && setJournal([]),
    );
    return () => {
      current = false;
    };
  }, [key]);
  return journal;
}
