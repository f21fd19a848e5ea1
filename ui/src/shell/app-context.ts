import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { ScreenId } from '../screens/screens';
import type { TweakFlows } from '../tweaks/flows';
import type { TweakStore } from '../tweaks/store';
import type { TweakRules } from '../tweaks/use-rules';
import type { DialogState } from './dialogs/dialog-state';
import type { GameBoost } from './state/use-game-boost';
import type { Machine } from './state/use-machine';
import type { ServiceData } from './state/use-service-data';
import type { Updater } from './state/use-updater';
import type { ShowToast } from './toasts/use-toasts';

/** What the root component owns and shares with every screen. */
export interface AppServices {
  showToast: ShowToast;
  screen: ScreenId;
  setScreen(id: ScreenId): void;
  optimizerTab: string;
  setOptimizerTab(tab: string): void;
  optimizerSearch: string;
  setOptimizerSearch(text: string): void;
  dialog: DialogState;
  openDialog(dialog: DialogState): void;
  closeDialog(): void;
  store: TweakStore;
  /** What the machine facts make of the catalogue and the states: lists, profiles, score, warnings. */
  rules: TweakRules;
  /** Review, batch apply, profiles and undo all: the flows that change the system. */
  flows: TweakFlows;
  machine: Machine;
  service: ServiceData;
  boost: GameBoost;
  updater: Updater;
}

export const AppContext = createContext<AppServices | null>(null);

export function useApp(): AppServices {
  const services = useContext(AppContext);
  if (!services) throw new Error('useApp is used outside the root component');
  return services;
}
