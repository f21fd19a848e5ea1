import { SearchX } from 'lucide-preact';
import { useStore } from '../../store/use-store';
import { impactGroups } from '../../tweaks/rules';
import { TweakCard } from './TweakCard';
import { selectShown, selectTabEntries } from './use-queue';

/**
 * The shown tweaks under their impact headings, high first. The whole tab stays mounted and a
 * search only hides cards, so that a keystroke that widens the list shows cards again instead of
 * building them anew; the cards whose visibility did not change are left alone.
 */
export function TweakList() {
  const ids = useStore(selectTabEntries);
  const shown = useStore(selectShown);
  const catalogue = useStore((state) => state.tweaks.catalogue);
  const groups = impactGroups(ids, catalogue);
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
                  <TweakCard key={id} id={id} hidden={!matching.has(id)} />
                ))}
              </div>
            </section>
          );
        })}
      </div>
    </>
  );
}
