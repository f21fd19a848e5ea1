import { ListChecks, ListX } from 'lucide-preact';
import { SearchField } from '../../app/search/SearchField';
import { selectRules } from '../../store/rules';
import { setSearch, setTab } from '../../store/ui';
import { shallowEqual, useAppStore, useStore } from '../../store/use-store';
import { TABS } from '../../tweaks/rules';
import { runBulk, selectBulkAction, selectTab } from './use-queue';

export const TAB_PANEL_ID = 'optimiser-tab-panel';

const NEXT_KEYS: Record<string, (index: number) => number> = {
  ArrowRight: (index) => (index + 1) % TABS.length,
  ArrowLeft: (index) => (index + TABS.length - 1) % TABS.length,
  Home: () => 0,
  End: () => TABS.length - 1,
};

export function TabBar() {
  const store = useAppStore();
  const tab = useStore(selectTab);
  const search = useStore((state) => state.ui.search);
  const badges = useStore((state) => selectRules(state).badges, shallowEqual);
  // What the bulk button does for the shown list now.
  const bulk = useStore(selectBulkAction, sameBulk);
  const setOptimiserTab = (id: string) => setTab(store, id);
  const clearing = bulk.kind === 'clear';

  // Arrow keys move between tabs, as in any tab strip; only the current tab is in the Tab order.
  const onKeyDown = (event: KeyboardEvent) => {
    const next = NEXT_KEYS[event.key];
    if (!next) return;
    event.preventDefault();
    const id = TABS[next(TABS.findIndex((entry) => entry.id === tab))]!.id;
    setOptimiserTab(id);
    document.getElementById(`optimiser-tab-${id}`)?.focus();
  };

  return (
    <div class="optimiser-tabbar">
      <div class="optimiser-tabs" role="tablist" aria-label="Optimisation lists" onKeyDown={onKeyDown}>
        {TABS.map(({ id, label }) => (
          <button
            key={id}
            id={`optimiser-tab-${id}`}
            type="button"
            role="tab"
            class={`optimiser-tab${id === tab ? ' optimiser-tab-active' : ''}`}
            aria-selected={id === tab}
            aria-controls={TAB_PANEL_ID}
            tabIndex={id === tab ? 0 : -1}
            data-testid={`tab-${id}`}
            onClick={() => setOptimiserTab(id)}
          >
            {label}
            {badges[id] > 0 && <span class="count-badge optimiser-tab-badge">{badges[id]}</span>}
          </button>
        ))}
      </div>
      <div class="optimiser-tools">
        <button
          type="button"
          class={`button queue-all-button${clearing ? ' queue-all-clear' : ''}`}
          data-testid="queue-all"
          disabled={bulk.ids.length === 0}
          onClick={() => runBulk(store, selectBulkAction(store.get()))}
        >
          {clearing ? <ListX size={15} aria-hidden="true" /> : <ListChecks size={15} aria-hidden="true" />}
          {clearing ? 'Clear Queue' : 'Queue All'}
        </button>
        <SearchField
          class="optimiser-search"
          placeholder="Search optimisations..."
          label="Search optimisations"
          value={search}
          onChange={(text) => setSearch(store, text)}
          clearable
        />
      </div>
    </div>
  );
}

const sameBulk = (a: ReturnType<typeof selectBulkAction>, b: ReturnType<typeof selectBulkAction>) =>
  a.kind === b.kind && shallowEqual(a.ids, b.ids);
