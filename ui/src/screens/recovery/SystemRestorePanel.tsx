import { History } from 'lucide-preact';
import { useRestorePointRecorded } from '../use-restore-record';

export function SystemRestorePanel({ onOpen }: { onOpen(): void }) {
  const recorded = useRestorePointRecorded();
  return (
    <section class="recovery-panel" aria-labelledby="system-restore-heading">
      <h2 id="system-restore-heading" class="recovery-panel-title">System Restore</h2>
      <p class={`recovery-restore-text${recorded ? ' tone-lime' : ''}`}>
        {recorded
          ? 'A Korvane restore point is recorded for this PC.'
          : 'No Korvane restore point has been recorded in this session.'}
      </p>
      <button type="button" class="recovery-action recovery-action-amber" onClick={onOpen}>
        <History size={14} aria-hidden="true" />
        Open Restore
      </button>
    </section>
  );
}
