import { Sparkles, Zap } from 'lucide-preact';
import { useApp } from '../../shell/app-context';
import { ScoreGauge } from '../../shell/gauge/ScoreGauge';
import type { ProfileId } from '../../tweaks/rules';
import { SelectionTools } from './SelectionTools';

/** The score, the counts and the one-click profiles. */
export function OptimizerHeader() {
  const { store, rules, flows } = useApp();
  const { score, appliedEligible, queued, profiles } = rules;
  const eligibleCount = rules.eligible.length;
  const queuedCount = queued.length;
  const busy = store.applying || flows.progressOpen;
  const run = (profile: ProfileId) => void flows.runProfile(profile);

  return (
    <header class="optimizer-header">
      <ScoreGauge score={score.score} applied={score.applied} total={score.total} />
      <div class="optimizer-summary">
        <h1 class="optimizer-slogan">Get Korvane. In 60 Seconds.</h1>
        <p class="optimizer-line" data-testid="optimizer-line">
          {`${appliedEligible} of ${eligibleCount} tweaks applied`}
          {queuedCount > 0 && ` · ${queuedCount} queued`}
        </p>
        {store.applying && <p class="optimizer-applying tone-amber">Applying…</p>}
        <SelectionTools />
      </div>
      <div class="optimizer-figures">
        <Figure label="Applied" value={appliedEligible} tone="tone-lime" />
        <Figure label="Queued" value={queuedCount} tone="" />
        <Figure label="Total" value={eligibleCount} tone="" />
      </div>
      <div class="optimizer-profiles">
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
    <div class="optimizer-figure" data-testid={`figure-${label.toLowerCase()}`}>
      <span class={`optimizer-figure-value ${tone}`}>{value}</span>
      <span class="optimizer-figure-label">{label}</span>
    </div>
  );
}
