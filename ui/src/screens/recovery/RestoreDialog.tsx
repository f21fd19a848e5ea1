import { Dialog } from '../../app/dialogs/Dialog';
import { RestorePointList } from './RestorePointList';
import { useRestoreDialog } from './use-restore-dialog';

const NOTE = 'Any system changes made after this restore point (installed apps, settings, Windows updates) will also be reverted.';
const WARNING = 'Your PC will restart immediately. Save any open work before continuing.';

export function RestoreDialog({ onClose }: { onClose(): void }) {
  const restore = useRestoreDialog();
  const { points, loading, error, selected, confirming, restarting } = restore;

  return (
    <Dialog label="System Restore" panelClass="restore-dialog" onBackdrop={onClose}>
      <h2 class="dialog-title">System Restore</h2>
      <p class="dialog-subtitle">Select a restore point to revert your PC to. Your PC will restart.</p>
      {loading && <p class="restore-message">Loading restore points…</p>}
      {!loading && !error && points.length === 0 && <p class="restore-message">No restore points found.</p>}
      {points.length > 0 && (
        <RestorePointList points={points} selected={selected} disabled={restarting} onSelect={restore.select} />
      )}
      {error && <p class="restore-message restore-error" role="alert">{error}</p>}
      {selected !== null && (
        <p class={`restore-note ${confirming ? 'restore-note-red' : 'restore-note-amber'}`}>{confirming ? WARNING : NOTE}</p>
      )}
      <div class="dialog-buttons">
        <button type="button" class="button" disabled={restarting} onClick={onClose}>Cancel</button>
        {confirming ? (
          <button type="button" class="button button-danger" disabled={restarting} onClick={() => void restore.restore()}>
            {restarting ? 'Restarting…' : 'Yes, Restart and Restore'}
          </button>
        ) : (
          <button type="button" class="button button-warning" disabled={selected === null} onClick={restore.confirm}>
            Restore to this Point
          </button>
        )}
      </div>
    </Dialog>
  );
}
