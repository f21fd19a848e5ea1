import { Gauge, LayoutDashboard, LifeBuoy, Rocket, Settings } from 'lucide-preact';

import type { ScreenId } from '../store/store';

export type { ScreenId };

export interface ScreenEntry {
  id: ScreenId;
  label: string;
  /** The sidebar item's hover title. */
  title: string;
  icon: typeof Gauge;
}

/** In sidebar order, top to bottom; "settings" sits apart at the bottom. */
export const SCREENS: readonly ScreenEntry[] = [
  { id: 'dashboard', label: 'Dashboard', title: 'Dashboard', icon: LayoutDashboard },
  { id: 'optimiser', label: 'Optimiser', title: 'Optimiser', icon: Gauge },
  { id: 'startup', label: 'Startup', title: 'Startup Programs', icon: Rocket },
  { id: 'recovery', label: 'Recovery', title: 'Recovery', icon: LifeBuoy },
  { id: 'settings', label: 'Settings', title: 'Settings', icon: Settings },
];

export { START_SCREEN } from '../store/store';
