import { Play, RotateCw } from 'lucide-preact';
import { review } from '../../store/flows';
import { selectBusy, selectRules } from '../../store/rules';
import { useAppStore, useStore } from '../../store/use-store';

/** The queued, compatible tweaks and the way to apply them; shown while there are any. */
export function QueueBar() {
  const store = useAppStore();
  const queued = useStore((state) => selectRules(state).queued);
  const needsReboot = useStore((state) => queued.some((id) => state.tweaks.catalogue[id]?.requires_reboot));
  const applying = useStore((state) => state.tweaks.applying);
  const busy = useStore(selectBusy);
  const count = queued.length;
  if (count === 0) return null;

  return (
    <div class="queue-bar" data-testid="queue-bar">
      <div class="queue-bar-text">
        <span class="queue-bar-count">
          {count} queued optimisation{count === 1 ? '' : 's'} ready to apply
        </span>
        {needsReboot && (
          <span class="queue-bar-reboot tone-amber">
            <RotateCw size={13} aria-hidden="true" />
            Some queued tweaks require a reboot
          </span>
        )}
      </div>
      <button
        type="button"
        class="button button-primary queue-bar-apply"
        disabled={busy}
        onClick={() => void review(store, queued)}
      >
        <Play size={14} aria-hidden="true" />
        {applying ? 'Applying…' : `Apply ${count} Queued`}
      </button>
    </div>
  );
}
