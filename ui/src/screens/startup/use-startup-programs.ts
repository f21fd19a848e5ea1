import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { isElevated, listStartupPrograms, setStartupEnabled, type StartupProgram } from '../../bridge';
import { entryKey, isLocked } from './startup-entry';

export const READ_FAILED = 'Failed to read startup programs.';

export interface StartupPrograms {
  /** null until the listing answers. */
  list: StartupProgram[] | null;
  elevated: boolean;
  error: string;
  /** Whether a change of this entry is still waiting for the core. */
  isRunning(entry: StartupProgram): boolean;
  toggle(entry: StartupProgram): Promise<void>;
}

// Read afresh each time the screen opens: entries may have changed outside Korvane meanwhile.
export function useStartupPrograms(): StartupPrograms {
  const [list, setList] = useState<StartupProgram[] | null>(null);
  const [elevated, setElevated] = useState(false);
  const [error, setError] = useState('');
  // Every entry with a change in flight, so a second press can never send the same change twice
  // (a ref, as two presses may come before the next render).
  const running = useRef(new Set<string>());
  const [, rerender] = useState(0);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    isElevated().then(
      (answer) => mounted.current && setElevated(answer === true),
      () => {},
    );
    listStartupPrograms().then(
      (entries) => mounted.current && setList(entries),
      () => mounted.current && setError(READ_FAILED),
    );
    return () => {
      mounted.current = false;
    };
  }, []);

  const mark = (key: string, busy: boolean) => {
    if (busy) running.current.add(key);
    else running.current.delete(key);
    rerender((n) => n + 1);
  };

  const toggle = useCallback(
    async (entry: StartupProgram) => {
      const key = entryKey(entry);
      if (isLocked(entry, elevated) || running.current.has(key)) return;
      const enabled = !entry.enabled;
      mark(key, true);
      try {
        await setStartupEnabled(entry.name, entry.hive, enabled);
        if (!mounted.current) return;
        setList((entries) => entries?.map((e) => (entryKey(e) === key ? { ...e, enabled } : e)) ?? null);
      } catch {
        // The switch staying where it was is the answer.
      } finally {
        if (mounted.current) mark(key, false);
      }
    },
    [elevated],
  );

  return { list, elevated, error, isRunning: (entry) => running.current.has(entryKey(entry)), toggle };
}
