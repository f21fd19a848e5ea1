import { RotateCcw, Undo2 } from 'lucide-preact';
import type { DriftValue, JournalRecord } from '../../bridge';
import { SearchField } from '../../app/search/SearchField';
import { reapply, undoAll } from '../../store/flows';
import { selectBusy } from '../../store/rules';
import { restorePreviousValues, undoTweak } from '../../store/tweaks';
import { useAppStore, useStore } from '../../store/use-store';
import { driftText, restorableTweaks, shownValue } from '../../tweaks/journal';
import { appliedChanges, driftedChanges, individuallyUndoable, matchesSearch } from './recovery-lists';
import { useChangeJournal } from './use-change-journal';

interface AppliedChangesProps {
  search: string;
  onSearch(text: string): void;
}

export function AppliedChanges({ search, onSearch }: AppliedChangesProps) {
  const store = useAppStore();
  const { catalogue, states, drift } = useStore((state) => state.tweaks);
  const applied = appliedChanges(catalogue, states);
  const undoable = applied.filter((id) => individuallyUndoable(catalogue, id)).length;
  const shown = applied.filter((id) => matchesSearch(catalogue[id]!.name, search));
  const drifted = driftedChanges(applied, drift);
  const journal = useChangeJournal(applied);
  const restorable = restorableTweaks(journal, (id) => catalogue[id]);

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
          <button type="button" class="recovery-action recovery-action-red" onClick={() => void undoAll(store)}>
            <Undo2 size={14} aria-hidden="true" />
            Undo All
          </button>
        )}
      </header>
      {drifted.length > 0 && <DriftBanner ids={drifted} />}
      <SearchField
        class="recovery-search"
        placeholder="Search applied changes..."
        label="Search applied changes"
        value={search}
        onChange={onSearch}
      />
      <AppliedList ids={shown} empty={applied.length === 0} search={search} restorable={restorable} />
    </section>
  );
}

function DriftBanner({ ids }: { ids: string[] }) {
  const store = useAppStore();
  const busy = useStore(selectBusy);
  const count = ids.length === 1 ? '1 applied change was' : `${ids.length} applied changes were`;
  return (
    <div class="drift-banner" role="status" data-testid="drift-banner">
      <p>{`⚠ ${count} changed back by Windows.`}</p>
      <button
        type="button"
        class="recovery-action recovery-action-amber"
        disabled={busy}
        onClick={() => void reapply(store, ids)}
      >
        <RotateCcw size={14} aria-hidden="true" />
        Re-apply
      </button>
    </div>
  );
}

interface AppliedListProps {
  ids: string[];
  empty: boolean;
  search: string;
  restorable: Record<string, JournalRecord[]>;
}

function AppliedList({ ids, empty, search, restorable }: AppliedListProps) {
  const store = useAppStore();
  const { catalogue, drift: drifts } = useStore((state) => state.tweaks);
  if (empty) return <p class="recovery-empty">No tweaks applied yet.</p>;
  if (ids.length === 0) return <p class="recovery-empty">{`No results for "${search}".`}</p>;
  return (
    <ul class="applied-list">
      {ids.map((id) => {
        const entry = catalogue[id]!;
        const drift = drifts[id];
        const previous = restorable[id];
        return (
          <li key={id} class="applied-row" data-testid="applied-row" data-id={id}>
            <div class="applied-row-text">
              <strong class="applied-row-name">{entry.name}</strong>
              <span class="applied-row-meta">{`${entry.category} · ${entry.impact} impact`}</span>
              {previous && individuallyUndoable(catalogue, id) && <PreviousLine records={previous} />}
              {drift && <DriftLines values={drift} />}
            </div>
            {individuallyUndoable(catalogue, id) ? (
              <div class="applied-row-actions">
                {previous && (
                  <button
                    type="button"
                    class="recovery-action recovery-action-plain"
                    title={previousValuesTitle(previous)}
                    onClick={() => void restorePreviousValues(store, id)}
                  >
                    Restore my previous value
                  </button>
                )}
                <button type="button" class="recovery-action recovery-action-outline" onClick={() => void undoTweak(store, id)}>
                  Undo
                </button>
              </div>
            ) : (
              <span class="applied-row-restore tone-amber">Restore only</span>
            )}
          </li>
        );
      })}
    </ul>
  );
}

function DriftLines({ values }: { values: DriftValue[] }) {
  return (
    <div class="applied-row-drift" data-testid="drift">
      <span class="drift-chip">Changed back by Windows</span>
      <ul>
        {values.map((value, index) => (
          <li key={index}>
            <code>{value.name || '(Default)'}</code>
            {` ${driftText(value)}`}
          </li>
        ))}
      </ul>
    </div>
  );
}

/** The first of the user's own values that Undo would not put back, and how many more there are. */
function PreviousLine({ records }: { records: JournalRecord[] }) {
  const [first] = records;
  const more = records.length > 1 ? ` and ${records.length - 1} more` : '';
  return (
    <span class="applied-row-previous" data-testid="previous-value">
      {'Before Korvane: '}
      <code>{first!.name || '(Default)'}</code>{' '}
      <span class="applied-row-value">{shownValue(first!.previous, first!.previousType)}</span>
      {more}
    </span>
  );
}

/** The values the journal would put back, one per line, for the button's tooltip. */
function previousValuesTitle(records: JournalRecord[]): string {
  return [
    'Puts back the values you had before this tweak:',
    ...records.map((record) => `${record.path}\\${record.name}: ${shownValue(record.previous, record.previousType)}`),
  ].join('\n');
}
