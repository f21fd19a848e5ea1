import { useMemo } from 'preact/hooks';
import { useApp } from '../../shell/app-context';
import { queueAllTargets, searchIds, tabEntries, TABS, type OptimiserTab } from '../../tweaks/rules';
import { OptimizerHeader } from './OptimizerHeader';
import { QueueBar } from './QueueBar';
import { TAB_PANEL_ID, TabBar } from './TabBar';
import { TweakList } from './TweakList';
import { UpdateBanner } from './UpdateBanner';
import { useQueueActions } from './use-queue';
import './optimizer.css';

const DEFAULT_TAB: OptimiserTab = 'recommended';

function asTab(tab: string): OptimiserTab {
  return TABS.some(({ id }) => id === tab) ? (tab as OptimiserTab) : DEFAULT_TAB;
}

// The tab and the search live in the root, so they survive a visit to another screen.
export function OptimizerScreen() {
  const { store, rules, optimizerTab, optimizerSearch } = useApp();
  const queue = useQueueActions();
  const tab = asTab(optimizerTab);
  const entries = useMemo(
    () => tabEntries(tab, store.tweaks, store.states, rules.facts, rules.profiles),
    [tab, store.tweaks, store.states, rules.facts, rules.profiles],
  );
  const shown = useMemo(() => searchIds(entries, store.tweaks, optimizerSearch), [entries, store.tweaks, optimizerSearch]);
  const bulk = queue.bulkAction(queueAllTargets(shown, store.tweaks, rules.facts.laptop));

  return (
    <div class="optimizer">
      <OptimizerHeader />
      <TabBar tab={tab} bulk={bulk} onBulk={() => queue.runBulk(bulk)} />
      <div
        class="optimizer-list"
        id={TAB_PANEL_ID}
        role="tabpanel"
        aria-labelledby={`optimizer-tab-${tab}`}
        data-testid="tweak-list"
      >
        <UpdateBanner />
        <TweakList ids={entries} shown={shown} onToggle={queue.toggle} />
      </div>
      <QueueBar />
    </div>
  );
}
