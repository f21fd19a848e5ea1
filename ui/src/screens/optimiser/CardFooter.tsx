import type { ComponentChildren } from 'preact';
import type { CatalogueEntry } from '../../catalogue/types';
import { impactLabel, type Tone } from '../../app/dialogs/tweak-labels';
import { memo } from '../../app/memo';
import { applyTweak } from '../../store/tweaks';
import { useAppStore } from '../../store/use-store';
import type { TweakState } from '../../tweaks/types';
import { displayTags } from './card-text';

interface CardFooterProps {
  id: string;
  entry: CatalogueEntry;
  state: TweakState;
  warned: boolean;
}

/** Chips for what deserves a second look, and the tweak's own progress or failure. */
export const CardFooter = memo(function CardFooter({ id, entry, state, warned }: CardFooterProps) {
  const store = useAppStore();
  const failed = state.status === 'error';
  const irreversible = entry.undoable === false;
  if (!warned && !failed && !entry.requires_reboot && !irreversible) return null;

  const impact = impactLabel(entry.impact);
  return (
    <div class="tweak-footer" data-testid="tweak-footer">
      <div class="tweak-chips">
        <Chip tone={impact.tone}>{impact.label} impact</Chip>
        {entry.requires_reboot && <Chip tone="amber">Reboot</Chip>}
        {irreversible && <Chip tone="amber">Restore protected</Chip>}
        {entry.risk === 'moderate' && <Chip tone="orange">Moderate</Chip>}
        {displayTags(entry.tags).map((tag) => (
          <Chip key={tag} tone="neutral">{tag}</Chip>
        ))}
      </div>
      {state.status === 'applying' && <span class="tweak-status tone-amber">Applying…</span>}
      {state.status === 'undoing' && <span class="tweak-status tone-amber">Undoing…</span>}
      {failed && (
        <span class="tweak-status">
          <span class="tone-red" title={state.error}>Failed</span>
          <button
            type="button"
            class="tweak-retry"
            aria-label={`Retry ${entry.name}`}
            onClick={(event) => {
              event.stopPropagation();
              void applyTweak(store, id);
            }}
          >
            Retry
          </button>
        </span>
      )}
    </div>
  );
});

function Chip({ tone, children }: { tone: Tone | 'neutral'; children: ComponentChildren }) {
  return <span class={`chip chip-${tone}`}>{children}</span>;
}
