import type { FunctionComponent } from 'preact';
import { DashboardScreen } from './DashboardScreen';
import { OptimizerScreen } from './optimizer/OptimizerScreen';
import { RecoveryScreen } from './RecoveryScreen';
import type { ScreenId } from './screens';
import { SettingsScreen } from './SettingsScreen';
import { StartupScreen } from './StartupScreen';
import './screens.css';

export { SCREENS, START_SCREEN, type ScreenEntry, type ScreenId } from './screens';

export const SCREEN_COMPONENTS: Record<ScreenId, FunctionComponent> = {
  dashboard: DashboardScreen,
  optimizer: OptimizerScreen,
  startup: StartupScreen,
  recovery: RecoveryScreen,
  settings: SettingsScreen,
};
