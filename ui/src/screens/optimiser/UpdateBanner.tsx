import { installUpdate } from '../../store/machine';
import { useAppStore, useStore } from '../../store/use-store';

/** Offers the update the launch install could not finish; stays up while the manual install runs. */
export function UpdateBanner() {
  const store = useAppStore();
  const updater = useStore((state) => state.updater);
  if (!updater.version || !(updater.ready || updater.installing)) return null;
  return (
    <div class="update-banner" data-testid="update-banner">
      <span class="update-banner-icon" aria-hidden="true">🚀</span>
      <p>v{updater.version} is available — includes the latest tweaks and improvements</p>
      <button
        type="button"
        class="button button-primary"
        disabled={updater.installing}
        onClick={() => void installUpdate(store)}
      >
        {updater.installing ? 'Updating…' : 'Update Now'}
      </button>
    </div>
  );
}
