import { Sparkles, Zap } from 'lucide-preact';
import { ScoreGauge } from '../../app/gauge/ScoreGauge';
import { runProfile } from '../../store/flows';
import { selectBusy, selectRules } from '../../store/rules';
import { useAppStore, useStore } from '../../store/use-store';
import type { ProfileId } from '../../tweaks/rules';

/** The score, the counts and the two one-click profiles. */
export function HeroPanel() {
  const store = useAppStore();
  const rules = useStore(selectRules);
  const busy = useStore(selectBusy);
  const applied = rules.appliedEligible;
  const eligible = rules.eligible.length;
  const queued = rules.queued.length;
  const { minimal, recommended } = rules.profiles;
  const run = (profile: ProfileId) => void runProfile(store, profile);

  return (
    <section class="dash-hero" aria-label="Optimisation">
      {/* The percentage is the score, which leaves preferences out; the tooltip counts every eligible tweak. */}
      <ScoreGauge score={rules.score.score} applied={applied} total={eligible} />
      <div class="dash-hero-text">
        <div class="dash-chips">
          <span class="dash-chip" data-testid="status-chip">
            <span class="dash-chip-dot" aria-hidden="true" />
            {rules.score.score === 100 ? 'Optimised' : 'Ready'}
          </span>
          <span class="dash-chip">Windows</span>
          <span class="dash-chip">{`${eligible} tweaks`}</span>
        </div>
        <h2 class="dash-heading">
          Get Korvane.
          <span class="dash-heading-accent">In 60 Seconds.</span>
        </h2>
        <p class="dash-summary" data-testid="dash-summary">
          {`One-click PC optimisation. ${applied} applied, ${queued} queued, ${eligible} compatible tweaks available.`}
        </p>
      </div>
      <div class="dash-profiles">
        <button
          type="button"
          class="button dash-profile-button"
          disabled={busy || minimal.length === 0}
          onClick={() => run('minimal')}
        >
          <Zap size={15} aria-hidden="true" />
          {minimal.length > 0 ? `Minimal ${minimal.length}` : 'Minimal done'}
        </button>
        <button
          type="button"
          class="button button-primary dash-profile-button"
          disabled={busy || recommended.length === 0}
          onClick={() => run('recommended')}
        >
          <Sparkles size={15} aria-hidden="true" />
          {recommended.length > 0 ? `Recommended ${recommended.length}` : 'Recommended done'}
        </button>
      </div>
    </section>
  );
}
