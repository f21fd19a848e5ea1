import { useStore } from '../../store/use-store';
import { OptimiserHeader } from './OptimiserHeader';
import { QueueBar } from './QueueBar';
import { TAB_PANEL_ID, TabBar } from './TabBar';
import { TweakList } from './TweakList';
import { UpdateBanner } from './UpdateBanner';
import { selectTab } from './use-queue';
import './optimiser.css';

// The tab and the search live in the store, so they survive a visit to another screen. Each part
// reads what it shows: a keystroke in the search renders the tab bar and the list alone.
export function OptimiserScreen() {
  const tab = useStore(selectTab);
  return (
    <div class="optimiser">
      <OptimiserHeader />
      <TabBar />
      <div
        class="optimiser-list"
        id={TAB_PANEL_ID}
        role="tabpanel"
        aria-labelledby={`optimiser-tab-${tab}`}
        data-testid="tweak-list"
      >
        <UpdateBanner />
        <TweakList />
      </div>
      <QueueBar />
    </div>
  );
}
