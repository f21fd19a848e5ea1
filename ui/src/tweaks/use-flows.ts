import { useMemo, useRef } from 'preact/hooks';
import type { ScreenId } from '../screens/screens';
import type { DialogState, ProgressState } from '../shell/dialogs/dialog-state';
import type { ShowToast } from '../shell/toasts/use-toasts';
import * as flows from './flows';
import type { TweakStore } from './store';
import type { TweakRules } from './use-rules';

interface FlowParts {
  store: TweakStore;
  rules: TweakRules;
  dialog: DialogState;
  setDialog(change: DialogState | ((dialog: DialogState) => DialogState)): void;
  showToast: ShowToast;
  setScreen(id: ScreenId): void;
  setOptimizerTab(tab: string): void;
}

/** The flows bound to the root's live state; a flow started earlier sees the store as it is now. */
export function useTweakFlows(parts: FlowParts): flows.TweakFlows {
  const latest = useRef(parts);
  latest.current = parts;

  const bound = useMemo(() => {
    const context: flows.FlowContext = {
      store: () => latest.current.store,
      rules: () => latest.current.rules,
      showToast: (...args) => latest.current.showToast(...args),
      openDialog: (dialog) => latest.current.setDialog(dialog),
      updateProgress: (change: (progress: ProgressState) => ProgressState) =>
        latest.current.setDialog((dialog) =>
          dialog.kind === 'progress' ? { ...dialog, progress: change(dialog.progress) } : dialog,
        ),
      setScreen: (id) => latest.current.setScreen(id),
      setOptimizerTab: (tab) => latest.current.setOptimizerTab(tab),
    };
    const applyBatch = (ids: string[]) => flows.applyBatch(context, ids);
    const startBatch = (ids: string[]) => void applyBatch(ids);
    return {
      review: (ids: string[]) => flows.review(context, ids, startBatch),
      applyBatch,
      runProfile: (profile: 'minimal' | 'recommended') => flows.runProfile(context, profile, startBatch),
      undoAll: () => flows.undoAll(context),
      reapply: (ids: string[]) => flows.reapply(context, ids),
    };
  }, []);

  return { ...bound, progressOpen: parts.dialog.kind === 'progress' };
}
