import { Undo2 } from 'lucide-preact';
import { useApp } from '../../shell/app-context';
import { SearchField } from '../../shell/search/SearchField';
import { appliedChanges, individuallyUndoable, matchesSearch } from './recovery-text';

interface AppliedChangesProps {
  search: string;
  onSearch(text: string): void;
}

export function AppliedChanges({ search, onSearch }: AppliedChangesProps) {
  const { store, flows } = useApp();
  const applied = appliedChanges(store.tweaks, store.states);
  const undoable = applied.filter((id) => individuallyUndoable(store.tweaks, id)).length;
  const shown = applied.filter((id) => matchesSearch(store.tweaks[id]!.name, search));

  return (
    <section class="recovery-panel recovery-applied" aria-labelledby="applied-heading">
      <header class="recovery-panel-head">
        <div>
          <h2 id="applied-heading" class="recovery-panel-title">Applied changes</h2>
          <p class="recovery-panel-line" data-testid="applied-count">
            {`${applied.length} active, ${undoable} individually undoable`}
          </p>
        </div>
        {undoable > 0 && (
          <button type="button" class="recovery-action recovery-action-red" onClick={() => void flows.undoAll()}>
            <Undo2 size={14} aria-hidden="true" />
            Undo All
          </button>
        )}
      </header>
      <SearchField
        class="recovery-search"
        placeholder="Search applied changes..."
        label="Search applied changes"
        value={search}
        onChange={onSearch}
      />
      <AppliedList ids={shown} empty={applied.length === 0} search={search} />
    </section>
  );
}

function AppliedList({ ids, empty, search }: { ids: string[]; empty: boolean; search: string }) {
  const { store } = useApp();
  if (empty) return <p class="recovery-empty">No tweaks applied yet.</p>;
  if (ids.length === 0) return <p class="recovery-empty">{`No results for "${search}".`}</p>;
  return (
    <ul class="applied-list">
      {ids.map((id) => {
        const entry = store.tweaks[id]!;
        return (
          <li key={id} class="applied-row" data-testid="applied-row" data-id={id}>
            <div class="applied-row-text">
              <strong class="applied-row-name">{entry.name}</strong>
              <span class="applied-row-meta">{`${entry.category} · ${entry.impact} impact`}</span>
            </div>
            {individuallyUndoable(store.tweaks, id) ? (
              <button type="button" class="recovery-action recovery-action-outline" onClick={() => void store.undoTweak(id)}>
                Undo
              </button>
            ) : (
              <span class="applied-row-restore tone-amber">Restore only</span>
            )}
          </li>
        );
      })}
    </ul>
  );
}
