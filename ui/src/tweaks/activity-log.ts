import { useCallback, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { clearLog as clearLogCommand, loadLog as loadLogCommand, onActivityLog } from '../bridge';

export interface ActivityLog {
  /** The core's log, newest first; the page writes no line of it. */
  log: string[];
  /** Asks the core to empty the log. */
  clearLog(): void;
  /**
   * Reads the log the core keeps: at launch, and again where lines that another process
   * (`korvane apply`) wrote may be missing. A failed read leaves the log as it is.
   */
  loadLog(): Promise<void>;
}

export function useActivityLog(): ActivityLog {
  const [log, setLog] = useState<string[]>([]);
  // Counts the core's "activity-log" events: a read answered after one of them is older than it.
  const changes = useRef(0);

  // Subscribed before the launch's first read leaves (a layout effect too), so no change is missed.
  useLayoutEffect(
    () =>
      onActivityLog(({ lines }) => {
        if (!Array.isArray(lines)) return;
        changes.current += 1;
        setLog(lines);
      }),
    [],
  );

  const loadLog = useCallback(async () => {
    const asked = changes.current;
    try {
      const lines = await loadLogCommand();
      if (Array.isArray(lines) && changes.current === asked) setLog(lines);
    } catch {
      // The log stays as it is; the next change the core sends brings it all.
    }
  }, []);

  const clearLog = useCallback(() => {
    clearLogCommand().catch(() => {});
  }, []);

  return { log, clearLog, loadLog };
}
