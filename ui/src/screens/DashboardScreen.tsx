import { ScreenHeader } from '../shell/frame/ScreenHeader';
import { DriftNotice } from './dashboard/DriftNotice';
import { GameBoostCard } from './dashboard/GameBoostCard';
import { HeroPanel } from './dashboard/HeroPanel';
import { SystemCards } from './dashboard/SystemCards';
import { UpdateNotices } from './dashboard/UpdateNotices';
import './dashboard/dashboard.css';

// Computes nothing of its own: the figures come from the rules, the rest from the root's state.
export function DashboardScreen() {
  return (
    <div class="screen-column dash">
      <ScreenHeader title="Dashboard" subtitle="One-click PC optimisation, with the important system status up front." />
      <HeroPanel />
      <SystemCards />
      <DriftNotice />
      <UpdateNotices />
      <GameBoostCard />
    </div>
  );
}
