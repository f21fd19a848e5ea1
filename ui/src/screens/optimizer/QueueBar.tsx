import { Play, RotateCw } from 'lucide-preact';
import { useApp } from '../../shell/app-context';

/** The queued, compatible tweaks and the way to apply them; shown while there are any. */
export function QueueBar() {
  const { store, rules, flows } = useApp();
  const count = rules.queued.length;
  if (count === 0) return null;
  const needsReboot = rules.queued.some((id) => store.tweaks[id]?.requires_reboot);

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
        disabled={store.applying || flows.progressOpen}
        onClick={() => void flows.review(rules.queued)}
      >
        <Play size={14} aria-hidden="true" />
        {store.applying ? 'Applying…' : `Apply ${count} Queued`}
      </button>
    </div>
  );
}
