import { Sparkles, Zap } from 'lucide-preact';
import { ScoreGauge } from '../../app/gauge/ScoreGauge';
import { runProfile } from '../../store/flows';
import { selectBusy, selectRules } from '../../store/rules';
import { useAppStore, useStore } from '../../store/use-store';
import type { ProfileId } from '../../tweaks/rules';
import { SelectionTools } from './SelectionTools';

/** The score, the counts and the one-click profiles. */
export function OptimiserHeader() {
  const store = useAppStore();
  const { score, appliedEligible, queued, profiles, eligible } = useStore(selectRules);
  const applying = useStore((state) => state.tweaks.applying);
  const busy = useStore(selectBusy);
  const eligibleCount = eligible.length;
  const queuedCount = queued.length;
  const run = (profile: ProfileId) => void runProfile(store, profile);

  return (
    <header class="optimiser-header">
      <ScoreGauge score={score.score} applied={score.applied} total={score.total} />
      <div class="optimiser-summary">
        <h1 class="optimiser-slogan">Get Korvane. In 60 Seconds.</h1>
        <p class="optimiser-line" data-testid="optimiser-line">
          {`${appliedEligible} of ${eligibleCount} tweaks applied`}
          {queuedCount > 0 && ` · ${queuedCount} queued`}
        </p>
        {applying && <p class="optimiser-applying tone-amber">Applying…</p>}
        <SelectionTools />
      </div>
      <div class="optimiser-figures">
        <Figure label="Applied" value={appliedEligible} tone="tone-lime" />
        <Figure label="Queued" value={queuedCount} tone="" />
        <Figure label="Total" value={eligibleCount} tone="" />
      </div>
      <div class="optimiser-profiles">
        <button
          type="button"
          class="button profile-button"
          title="Apply the minimal safe profile for this PC"
          disabled={busy || profiles.minimal.length === 0}
          onClick={() => run('minimal')}
        >
          <Zap size={15} aria-hidden="true" />
          Minimal
          {profiles.minimal.length > 0 && <span class="profile-count">{profiles.minimal.length}</span>}
        </button>
        <button
          type="button"
          class="button button-primary profile-button"
          title="Apply the recommended optimisations for this PC"
          disabled={busy || profiles.recommended.length === 0}
          onClick={() => run('recommended')}
        >
          <Sparkles size={15} aria-hidden="true" />
          Apply Recommended
          {profiles.recommended.length > 0 && <span class="profile-count">{profiles.recommended.length}</span>}
        </button>
      </div>
    </header>
  );
}

function Figure({ label, value, tone }: { label: string; value: number; tone: string }) {
  return (
    <div class="optimiser-figure" data-testid={`figure-${label.toLowerCase()}`}>
      <span class={`optimiser-figure-value ${tone}`}>{value}</span>
      <span class="optimiser-figure-label">{label}</span>
    </div>
  );
}
