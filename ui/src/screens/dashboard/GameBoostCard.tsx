import { Gamepad2, Power, Zap } from 'lucide-preact';
import { runBoost, setAutoBoost } from '../../store/machine';
import type { BoostSlice } from '../../store/store';
import { useAppStore, useStore } from '../../store/use-store';

function watchLine(boost: BoostSlice): string {
  if (boost.activeGame) return `Watching ${boost.activeGame.name}.`;
  if (boost.autoBoost) return 'Auto Boost is watching for supported games.';
  return 'Trim memory now or enable Auto Boost.';
}

/** Frees memory held by background processes, now or whenever a known game starts. */
export function GameBoostCard() {
  const store = useAppStore();
  const boost = useStore((state) => state.boost);
  return (
    <section class="dash-card dash-boost" aria-labelledby="dash-boost-title">
      <div class="dash-boost-row">
        <span class="dash-boost-icon" aria-hidden="true">
          <Gamepad2 size={22} />
        </span>
        <div class="dash-boost-text">
          <h2 class="dash-boost-title" id="dash-boost-title">Game Boost</h2>
          <p class="dash-boost-line" data-testid="boost-line">{watchLine(boost)}</p>
        </div>
        <div class="dash-boost-actions">
          <button
            type="button"
            class="button button-primary dash-boost-button"
            disabled={boost.boosting}
            onClick={() => void runBoost(store, 'Game Boost')}
          >
            <Zap size={15} aria-hidden="true" />
            {boost.boosting ? 'Boosting...' : 'Run Boost'}
          </button>
          <button
            type="button"
            class={`button dash-boost-button${boost.autoBoost ? ' dash-boost-auto-on' : ''}`}
            aria-pressed={boost.autoBoost}
            onClick={() => setAutoBoost(store, !boost.autoBoost)}
          >
            <Power size={15} aria-hidden="true" />
            {boost.autoBoost ? 'Auto On' : 'Auto Boost'}
          </button>
        </div>
      </div>
      {boost.message && (
        <p class="dash-boost-message" role="status" data-testid="boost-message">
          {boost.message}
        </p>
      )}
    </section>
  );
}
