import { Minus, Plus, Users } from 'lucide-preact';
import { riskTone } from '../../app/dialogs/tweak-labels';
import { memo } from '../../app/memo';
import { selectRules, selectWarning } from '../../store/rules';
import { openDialog } from '../../store/ui';
import { useAppStore, useStore } from '../../store/use-store';
import { isQueued } from '../../tweaks/rules';
import { IDLE } from '../../tweaks/types';
import { CardFooter } from './CardFooter';
import { userCountText } from './card-text';
import { OptionSelector } from './OptionSelector';
import { toggleQueued } from './use-queue';
import { WarningBox } from './WarningBox';

interface TweakCardProps {
  id: string;
  /** Left out of the list by the search. */
  hidden?: boolean;
}

/** One tweak that is not applied yet; a press anywhere on it but its own controls toggles the queue. */
// Adding may ask first (a tweak that draws a warning).
export const TweakCard = memo(function TweakCard({ id, hidden = false }: TweakCardProps) {
  const store = useAppStore();
  const entry = useStore((state) => state.tweaks.catalogue[id]);
  const state = useStore((app) => app.tweaks.states[id]) ?? IDLE;
  const warning = useStore((app) => selectWarning(app, id));
  const forRig = useStore((app) => selectRules(app).recommendations.has(id));
  const users = userCountText(useStore((app) => app.service.userCounts[id]));
  if (!entry) return null;
  const queued = isQueued(state);
  const busy = state.status === 'applying' || state.status === 'undoing';
  const press = () => {
    if (!busy) toggleQueued(store, id);
  };

  return (
    <article
      class={`tweak-card${queued ? ' tweak-card-queued' : ''}`}
      data-testid="tweak-card"
      data-id={id}
      data-queued={queued ? 'true' : 'false'}
      hidden={hidden}
      onClick={press}
    >
      <div class="tweak-card-main">
        <div class="tweak-card-body">
          <div class="tweak-card-title">
            <span class={`risk-dot tone-${riskTone(entry.risk)}`} aria-hidden="true" />
            <h3 class="tweak-card-name">{entry.name}</h3>
            <button
              type="button"
              class="tweak-help"
              title="What does this do?"
              aria-label={`What does ${entry.name} do?`}
              onClick={(event) => {
                event.stopPropagation();
                openDialog(store, { kind: 'details', entry });
              }}
            >
              ?
            </button>
            {queued && <span class="tweak-badge tweak-badge-queued">Queued</span>}
            {forRig && <span class="tweak-badge tweak-badge-rig">★ For your rig</span>}
          </div>
          <p class="tweak-card-description" title={entry.description}>{entry.description}</p>
          {users && (
            <p class="tweak-card-users">
              <Users size={12} aria-hidden="true" />
              {users}
            </p>
          )}
          {entry.options && entry.options.length > 0 && <OptionSelector id={id} entry={entry} />}
        </div>
        <button
          type="button"
          class={`tweak-toggle ${queued ? 'tweak-toggle-remove' : 'tweak-toggle-add'}`}
          aria-label={`${queued ? 'Remove' : 'Add'} ${entry.name}`}
          disabled={busy}
          onClick={(event) => {
            event.stopPropagation();
            press();
          }}
        >
          {queued ? <Minus size={14} aria-hidden="true" /> : <Plus size={14} aria-hidden="true" />}
          {queued ? 'Remove' : 'Add'}
        </button>
      </div>
      {warning && <WarningBox warning={warning} />}
      <CardFooter id={id} entry={entry} state={state} warned={warning !== null} />
    </article>
  );
});
