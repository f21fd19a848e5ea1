import { ScreenHeader } from '../../app/frame/ScreenHeader';
import { DriftNotice } from './DriftNotice';
import { GameBoostCard } from './GameBoostCard';
import { HeroPanel } from './HeroPanel';
import { LiveLoadCard } from './LiveLoadCard';
import { SystemCards } from './SystemCards';
import { UpdateNotices } from './UpdateNotices';
import './dashboard.css';

// Computes nothing of its own: the figures come from the rules, the rest from the store; the live
// load is asked for only while this screen is shown.
export function DashboardScreen() {
  return (
    <div class="screen-column dash">
      <ScreenHeader title="Dashboard" subtitle="One-click PC optimisation, with the important system status up front." />
      <HeroPanel />
      <SystemCards />
      <LiveLoadCard />
      <DriftNotice />
      <UpdateNotices />
      <GameBoostCard />
    </div>
  );
}
