import { SearchX } from 'lucide-preact';
import { useApp } from '../../shell/app-context';
import { impactGroups } from '../../tweaks/rules';
import { TweakCard } from './TweakCard';

interface TweakListProps {
  /** Every tweak of the tab, in list order. */
  ids: string[];
  /** The ones the search matches; the others stay mounted, hidden. */
  shown: string[];
  onToggle(id: string): void;
}

/**
 * The shown tweaks under their impact headings, high first. The whole tab stays mounted and a
 * search only hides cards, so that a keystroke that widens the list shows cards again instead of
 * building them anew.
 */
export function TweakList({ ids, shown, onToggle }: TweakListProps) {
  const { store } = useApp();
  const groups = impactGroups(ids, store.tweaks);
  const matching = new Set(shown);
  return (
    <>
      {shown.length === 0 && (
        <div class="tweak-empty">
          <SearchX size={28} aria-hidden="true" />
          <p>No results found.</p>
        </div>
      )}
      <div class="tweak-groups">
        {groups.map((group) => {
          const count = group.ids.reduce((sum, id) => sum + (matching.has(id) ? 1 : 0), 0);
          return (
            <section
              key={group.impact}
              class="tweak-group"
              data-testid={`group-${group.impact}`}
              aria-label={group.title}
              hidden={count === 0}
            >
              <header class="tweak-group-heading">
                <h2 class={`tone-${group.tone}`}>{group.title}</h2>
                <span class="tweak-group-rule" />
                <span class="tweak-group-count">{count}</span>
              </header>
              <div class="tweak-grid">
                {group.ids.map((id) => (
                  <TweakCard key={id} id={id} hidden={!matching.has(id)} onToggle={onToggle} />
                ))}
              </div>
            </section>
          );
        })}
      </div>
    </>
  );
}
