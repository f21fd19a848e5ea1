import { Minus, Plus, Users } from 'lucide-preact';
import { useApp } from '../../shell/app-context';
import { riskTone } from '../../shell/dialogs/tweak-labels';
import { isQueued } from '../../tweaks/rules';
import { IDLE } from '../../tweaks/types';
import { CardFooter } from './CardFooter';
import { userCountText } from './card-text';
import { OptionSelector } from './OptionSelector';
import { WarningBox } from './WarningBox';

interface TweakCardProps {
  id: string;
  /** Left out of the list by the search. */
  hidden?: boolean;
  /** Adds or removes the tweak; adding may ask first. */
  onToggle(id: string): void;
}

/** One tweak that is not applied yet; a press anywhere on it but its own controls toggles the queue. */
export function TweakCard({ id, hidden = false, onToggle }: TweakCardProps) {
  const { store, rules, service, openDialog } = useApp();
  const entry = store.tweaks[id];
  if (!entry) return null;
  const state = store.states[id] ?? IDLE;
  const queued = isQueued(state);
  const busy = state.status === 'applying' || state.status === 'undoing';
  const warning = rules.warningOf(id);
  const users = userCountText(service.userCounts[id]);
  const press = () => {
    if (!busy) onToggle(id);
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
                openDialog({ kind: 'details', entry });
              }}
            >
              ?
            </button>
            {queued && <span class="tweak-badge tweak-badge-queued">Queued</span>}
            {rules.recommendations.has(id) && <span class="tweak-badge tweak-badge-rig">★ For your rig</span>}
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
}
