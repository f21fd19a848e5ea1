import { Download, RefreshCw } from 'lucide-preact';
import { installUpdate } from '../../store/machine';
import { useAppStore, useStore } from '../../store/use-store';
import { updateView } from './update-view';

/** The fallback for a launch update that could not install. */
export function UpdatePanel() {
  const store = useAppStore();
  const updater = useStore((state) => state.updater);
  const view = updateView(updater);
  return (
    <section class="settings-panel settings-updates" aria-labelledby="settings-updates-title">
      <RefreshCw class="settings-panel-icon" size={20} aria-hidden="true" />
      <div class="settings-updates-text">
        <h2 id="settings-updates-title">App updates</h2>
        <p>Korvane checks for updates before the main UI opens. Use this as the fallback updater.</p>
      </div>
      <span class={`settings-pill${view.lit ? ' settings-pill-lit' : ''}`} data-testid="update-pill">
        {view.pill}
      </span>
      <button
        type="button"
        class={`button settings-button${view.canInstall ? ' button-primary' : ''}`}
        disabled={!view.canInstall}
        onClick={() => view.canInstall && void installUpdate(store)}
      >
        <Download size={15} aria-hidden="true" />
        {view.button}
      </button>
    </section>
  );
}
