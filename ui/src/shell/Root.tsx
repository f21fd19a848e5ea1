import { useState } from 'preact/hooks';
import { SCREEN_COMPONENTS, START_SCREEN, type ScreenId } from '../screens';
import { appliedIds } from '../tweaks/states';
import { useTweakStore } from '../tweaks/store';
import { useAutoUnqueue } from '../tweaks/use-auto-unqueue';
import { useTweakFlows } from '../tweaks/use-flows';
import { useTweakRules } from '../tweaks/use-rules';
import { AppContext, type AppServices } from './app-context';
import { NO_DIALOG, type DialogState } from './dialogs/dialog-state';
import { DialogLayer } from './dialogs/DialogLayer';
import { Sidebar } from './frame/Sidebar';
import { TitleBar } from './frame/TitleBar';
import { LaunchOverlay } from './launch/LaunchOverlay';
import { useLaunch } from './launch/use-launch';
import { useGameBoost } from './state/use-game-boost';
import { useMachine } from './state/use-machine';
import { useServiceData } from './state/use-service-data';
import { useUpdater } from './state/use-updater';
import { Toasts } from './toasts/Toasts';
import { useToasts } from './toasts/use-toasts';
import './frame/frame.css';

export function Root() {
  const { toasts, showToast } = useToasts();
  const [screen, setScreen] = useState<ScreenId>(START_SCREEN);
  const [optimizerTab, setOptimizerTab] = useState('recommended');
  const [optimizerSearch, setOptimizerSearch] = useState('');
  const [dialog, setDialog] = useState<DialogState>(NO_DIALOG);
  const store = useTweakStore(localStorage, showToast);
  const updater = useUpdater(showToast);
  const machine = useMachine();
  const rules = useTweakRules(store.tweaks, store.states, machine.systemInfo, machine.isLaptop);
  useAutoUnqueue(store.tweaks, machine.systemInfo, rules.facts, store.setStates);
  const flows = useTweakFlows({ store, rules, dialog, setDialog, showToast, setScreen, setOptimizerTab });
  const service = useServiceData();
  const boost = useGameBoost(showToast, service.games);
  const flags = useLaunch({ store, updater, machine, service, boost });

  const closeDialog = () => setDialog(NO_DIALOG);
  const services: AppServices = {
    showToast,
    screen,
    setScreen,
    optimizerTab,
    setOptimizerTab,
    optimizerSearch,
    setOptimizerSearch,
    dialog,
    openDialog: setDialog,
    closeDialog,
    store,
    rules,
    flows,
    machine,
    service,
    boost,
    updater,
  };
  const Screen = SCREEN_COMPONENTS[screen];

  return (
    <AppContext.Provider value={services}>
      <div class="frame">
        <TitleBar />
        <div class="frame-body">
          <Sidebar current={screen} appliedCount={appliedIds(store.states).length} onSelect={setScreen} />
          <main class="content">
            <Screen />
          </main>
        </div>
      </div>
      <DialogLayer dialog={dialog} onClose={closeDialog} />
      <Toasts toasts={toasts} />
      <LaunchOverlay flags={flags} />
    </AppContext.Provider>
  );
}
