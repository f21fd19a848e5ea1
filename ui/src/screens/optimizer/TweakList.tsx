import { SearchX } from 'lucide-preact';
import { useApp } from '../../shell/app-context';
import { impactGroups } from '../../tweaks/rules';
import { TweakCard } from './TweakCard';

interface TweakListProps {
  ids: string[];
  onToggle(id: string): void;
}

/** The shown tweaks under their impact headings, high first. */
export function TweakList({ ids, onToggle }: TweakListProps) {
  const { store } = useApp();
  const groups = impactGroups(ids, store.tweaks);
  if (groups.length === 0) {
    return (
      <div class="tweak-empty">
        <SearchX size={28} aria-hidden="true" />
        <p>No results found.</p>
      </div>
    );
  }
  return (
    <>
      {groups.map((group) => (
        <section key={group.impact} class="tweak-group" data-testid={`group-${group.impact}`} aria-label={group.title}>
          <header class="tweak-group-heading">
            <h2 class={`tone-${group.tone}`}>{group.title}</h2>
            <span class="tweak-group-rule" />
            <span class="tweak-group-count">{group.ids.length}</span>
          </header>
          <div class="tweak-grid">
            {group.ids.map((id) => (
              <TweakCard key={id} id={id} onToggle={onToggle} />
            ))}
          </div>
        </section>
      ))}
    </>
  );
}
