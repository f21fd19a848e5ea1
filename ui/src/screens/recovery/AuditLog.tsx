import { useEffect } from 'preact/hooks';
import { clearLog, loadLog } from '../../store/tweaks';
import { useAppStore, useStore } from '../../store/use-store';
import { logTone } from './recovery-text';

export function AuditLog() {
  const store = useAppStore();
  const log = useStore((state) => state.tweaks.log);
  // Read again each time the log is shown: `korvane apply` in another process writes to it too.
  useEffect(() => void loadLog(store), [store]);
  return (
    <section class="recovery-panel recovery-log" aria-labelledby="audit-log-heading">
      <header class="recovery-panel-head">
        <h2 id="audit-log-heading" class="recovery-panel-title">Audit log</h2>
        <button type="button" class="recovery-action recovery-action-plain" onClick={clearLog}>Clear</button>
      </header>
      {log.length === 0 ? (
        <p class="recovery-empty">No activity yet.</p>
      ) : (
        <ol class="audit-lines" data-testid="audit-lines">
          {log.map((line, index) => (
            <li key={index} class={`tone-${logTone(line)}`}>{line}</li>
          ))}
        </ol>
      )}
    </section>
  );
}
