import { ListChecks, ListX } from 'lucide-preact';
import { useApp } from '../../shell/app-context';
import { SearchField } from '../../shell/search/SearchField';
import { TABS, type OptimiserTab, type QueueAllAction } from '../../tweaks/rules';

export const TAB_PANEL_ID = 'optimizer-tab-panel';

interface TabBarProps {
  tab: OptimiserTab;
  /** What the bulk button does for the shown list now. */
  bulk: QueueAllAction;
  onBulk(): void;
}

const NEXT_KEYS: Record<string, (index: number) => number> = {
  ArrowRight: (index) => (index + 1) % TABS.length,
  ArrowLeft: (index) => (index + TABS.length - 1) % TABS.length,
  Home: () => 0,
  End: () => TABS.length - 1,
};

export function TabBar({ tab, bulk, onBulk }: TabBarProps) {
  const { rules, setOptimizerTab, optimizerSearch, setOptimizerSearch } = useApp();
  const clearing = bulk.kind === 'clear';

  // Arrow keys move between tabs, as in any tab strip; only the current tab is in the Tab order.
  const onKeyDown = (event: KeyboardEvent) => {
    const next = NEXT_KEYS[event.key];
    if (!next) return;
    event.preventDefault();
    const id = TABS[next(TABS.findIndex((entry) => entry.id === tab))]!.id;
    setOptimizerTab(id);
    document.getElementById(`optimizer-tab-${id}`)?.focus();
  };

  return (
    <div class="optimizer-tabbar">
      <div class="optimizer-tabs" role="tablist" aria-label="Optimisation lists" onKeyDown={onKeyDown}>
        {TABS.map(({ id, label }) => (
          <button
            key={id}
            id={`optimizer-tab-${id}`}
            type="button"
            role="tab"
            class={`optimizer-tab${id === tab ? ' optimizer-tab-active' : ''}`}
            aria-selected={id === tab}
            aria-controls={TAB_PANEL_ID}
            tabIndex={id === tab ? 0 : -1}
            data-testid={`tab-${id}`}
            onClick={() => setOptimizerTab(id)}
          >
            {label}
            {rules.badges[id] > 0 && <span class="count-badge optimizer-tab-badge">{rules.badges[id]}</span>}
          </button>
        ))}
      </div>
      <div class="optimizer-tools">
        <button
          type="button"
          class={`button queue-all-button${clearing ? ' queue-all-clear' : ''}`}
          data-testid="queue-all"
          disabled={bulk.ids.length === 0}
          onClick={onBulk}
        >
          {clearing ? <ListX size={15} aria-hidden="true" /> : <ListChecks size={15} aria-hidden="true" />}
          {clearing ? 'Clear Queue' : 'Queue All'}
        </button>
        <SearchField
          class="optimizer-search"
          placeholder="Search optimisations..."
          label="Search optimisations"
          value={optimizerSearch}
          onChange={setOptimizerSearch}
          clearable
        />
      </div>
    </div>
  );
}
