import { useEffect } from 'preact/hooks';
import { useApp } from '../../shell/app-context';
import { logTone } from './recovery-text';

export function AuditLog() {
  const { store } = useApp();
  // Read again each time the log is shown: `korvane apply` in another process writes to it too.
  useEffect(() => void store.loadLog(), []);
  return (
    <section class="recovery-panel recovery-log" aria-labelledby="audit-log-heading">
      <header class="recovery-panel-head">
        <h2 id="audit-log-heading" class="recovery-panel-title">Audit log</h2>
        <button type="button" class="recovery-action recovery-action-plain" onClick={store.clearLog}>Clear</button>
      </header>
      {store.log.length === 0 ? (
        <p class="recovery-empty">No activity yet.</p>
      ) : (
        <ol class="audit-lines" data-testid="audit-lines">
          {store.log.map((line, index) => (
            <li key={index} class={`tone-${logTone(line)}`}>{line}</li>
          ))}
        </ol>
      )}
    </section>
  );
}
