import { installUpdate } from '../../store/machine';
import { useAppStore, useStore } from '../../store/use-store';

/** A pending self-update: one being installed, or one whose automatic install failed. */
export function UpdateNotices() {
  const store = useAppStore();
  const updater = useStore((state) => state.updater);
  const { version } = updater;
  if (!version || !(updater.installing || updater.ready)) return null;
  return (
    <div class="dash-notices">
      {updater.installing && (
        <p class="dash-notice" data-testid="update-notice">{`Installing v${version}. Korvane will restart automatically.`}</p>
      )}
      {updater.ready && (
        <div class="dash-notice" data-testid="update-notice">
          <p>{`Auto-update needs attention. v${version} can be installed manually below.`}</p>
          {/* The notice points below, so the manual install sits right under it. */}
          <button type="button" class="button button-primary" onClick={() => void installUpdate(store)}>
            Install update
          </button>
        </div>
      )}
    </div>
  );
}
