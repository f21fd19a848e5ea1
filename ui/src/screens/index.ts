import type { FunctionComponent } from 'preact';
import { DashboardScreen } from './dashboard/DashboardScreen';
import { OptimiserScreen } from './optimiser/OptimiserScreen';
import { RecoveryScreen } from './recovery/RecoveryScreen';
import type { ScreenId } from './screens';
import { SettingsScreen } from './settings/SettingsScreen';
import { StartupScreen } from './startup/StartupScreen';
import './screens.css';

export { SCREENS, START_SCREEN, type ScreenEntry, type ScreenId } from './screens';

export const SCREEN_COMPONENTS: Record<ScreenId, FunctionComponent> = {
  dashboard: DashboardScreen,
  optimiser: OptimiserScreen,
  startup: StartupScreen,
  recovery: RecoveryScreen,
  settings: SettingsScreen,
};
