import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { loadLog as loadLogCommand, saveLog } from '../bridge';

export const LOG_LIMIT = 200;
const SAVE_DELAY_MS = 1000;

export function logLine(message: string, now = new Date()): string {
  return `[${now.toLocaleTimeString()}] ${message}`;
}

export interface ActivityLog {
  /** Newest first. */
  log: string[];
  addLog(message: string): void;
  clearLog(): void;
  /** The launch load; from its end on, every change is saved a second later. */
  loadLog(): Promise<void>;
}

export function useActivityLog(): ActivityLog {
  const [log, setLog] = useState<string[]>([]);
  const [loaded, setLoaded] = useState(false);
  // The log as it stood when the load ended: not a change, so not saved.
  const baseline = useRef<string[] | null>(null);

  const addLog = useCallback((message: string) => {
    setLog((lines) => [logLine(message), ...lines].slice(0, LOG_LIMIT));
  }, []);
  const clearLog = useCallback(() => setLog([]), []);

  const loadLog = useCallback(async () => {
    let lines: string[] = [];
    try {
      lines = await loadLogCommand();
    } catch {
      // A failed load leaves the log as it is.
    }
    setLog((current) => {
      const next = Array.isArray(lines) && lines.length > 0 ? lines.slice(0, LOG_LIMIT) : current;
      baseline.current = next;
      return next;
    });
    setLoaded(true);
  }, []);

  useEffect(() => {
    if (!loaded || log === baseline.current) return;
    const timer = setTimeout(() => {
      saveLog(log).catch(() => {});
    }, SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [log, loaded]);

  return { log, addLog, clearLog, loadLog };
}
