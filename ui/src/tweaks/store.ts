import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { withoutHidden } from '../catalogue/catalogue';
import { loadCachedCatalogue, refreshCatalogue } from '../catalogue/refresh';
import type { Catalogue, CatalogueEntry } from '../catalogue/types';
import type { BatchItem, BatchPair, DriftValue } from '../bridge';
import type { ShowToast } from '../shell/toasts/use-toasts';
import * as actions from './actions';
import { useActivityLog, type ActivityLog } from './activity-log';
import { runLaunchScan } from './launch-scan';
import { chosenOption, OPTIONS_KEY, readChosenOptions, resolveDefinition } from './resolve';
import { idleState, initialStates, readSelections, SELECTIONS_KEY, selectionsOf, withStatesFor } from './states';
import type { TweakStates } from './types';

const SELECTIONS_SAVE_DELAY_MS = 500;

export interface TweakStore extends ActivityLog {
  /** The catalogue in use, hidden entries dropped. */
  tweaks: Catalogue;
  states: TweakStates;
  setStates(change: TweakStates | ((states: TweakStates) => TweakStates)): void;
  /** True once the launch scan has ended, whichever way. */
  ready: boolean;
  /** True while a batch runs. */
  applying: boolean;
  /** Tweak id to the id of the option the user chose. */
  chosenOptions: Record<string, string>;
  /** Stores a choice at once. */
  chooseOption(id: string, optionId: string): void;
  /** The definition sent to apply a tweak: its entry with the chosen option folded in. */
  resolved(id: string): CatalogueEntry | undefined;
  /** A batch item to apply a tweak: the resolved definition and the option in force, if any. */
  applyItem(id: string): BatchItem | undefined;
  /** Flips a tweak's queue flag; nothing else. */
  toggle(id: string): void;
  applyTweak(id: string): Promise<void>;
  undoTweak(id: string): Promise<void>;
  /** Takes a tweak back to the values the core's journal recorded before it changed them. */
  restorePreviousValues(id: string): Promise<void>;
  /** Applied tweak id to its values that were changed back behind Korvane's back (found at launch). */
  drift: Record<string, DriftValue[]>;
  undoTweaksBatch(ids: string[]): Promise<BatchPair[]>;
  startBatch(count: number): void;
  finishBatch(pairs: BatchPair[]): actions.BatchCounts;
  /** The launch scan; call once per page load, once the launch catalogue is settled. */
  scan(): Promise<void>;
  /** At launch: takes the cached catalogue in place of the built-in one when it still verifies. */
  loadCachedCatalogue(): Promise<void>;
  /** Once per page load: takes the service's verified catalogue; failures change nothing. */
  refreshCatalogue(): Promise<void>;
}

const noToast: ShowToast = () => {};

export function useTweakStore(
  builtIn: Catalogue,
  storage: Storage = localStorage,
  showToast: ShowToast = noToast,
): TweakStore {
  // Read once: a catalogue adopted later at launch takes its queue from what was saved then.
  const selections = useRef<Record<string, boolean> | null>(null);
  selections.current ??= readSelections(storage);
  const [tweaks, setTweaks] = useState(() => withoutHidden(builtIn));
  const [states, setStates] = useState<TweakStates>(() => initialStates(tweaks, selections.current!));
  const [ready, setReady] = useState(false);
  const [applying, setApplying] = useState(false);
  const [drift, setDrift] = useState<Record<string, DriftValue[]>>({});
  const [chosenOptions, setChosenOptions] = useState(() => readChosenOptions(storage));
  const activity = useActivityLog();
  // The scan runs on the catalogue in use when it starts, which may not have rendered yet.
  const inUse = useRef(tweaks);
  const addLog = useRef(activity.addLog);
  addLog.current = activity.addLog;
  const chosen = useRef(chosenOptions);
  chosen.current = chosenOptions;
  const toast = useRef(showToast);
  toast.current = showToast;

  const target = useRef<actions.ActionTarget>({
    catalogue: () => inUse.current,
    resolved: (id) => {
      const entry = inUse.current[id];
      return entry && resolveDefinition(entry, chosen.current[id]);
    },
    applyItem: (id) => {
      const entry = inUse.current[id];
      if (!entry) return undefined;
      const option = chosenOption(entry, chosen.current[id]);
      const def = resolveDefinition(entry, chosen.current[id]);
      return option ? { id, def, option: option.id } : { id, def };
    },
    setStates,
    addLog: (message) => addLog.current(message),
    setApplying,
    showToast: (...args) => toast.current(...args),
    clearDrift: (ids) =>
      setDrift((current) => {
        if (!ids.some((id) => id in current)) return current;
        const next = { ...current };
        for (const id of ids) delete next[id];
        return next;
      }),
  }).current;

  const chooseOption = useCallback(
    (id: string, optionId: string) => {
      const next = { ...chosen.current, [id]: optionId };
      chosen.current = next;
      storage.setItem(OPTIONS_KEY, JSON.stringify(next));
      setChosenOptions(next);
    },
    [storage],
  );
  const toggle = useCallback((id: string) => {
    setStates((states) => {
      const state = states[id];
      return state ? { ...states, [id]: { ...state, enabled: !state.enabled } } : states;
    });
  }, []);
  const operations = useRef({
    applyTweak: (id: string) => actions.applyTweak(target, id),
    undoTweak: (id: string) => actions.undoTweak(target, id),
    restorePreviousValues: (id: string) => actions.restorePreviousValues(target, id),
    undoTweaksBatch: (ids: string[]) => actions.undoTweaksBatch(target, ids),
    startBatch: (count: number) => actions.startBatch(target, count),
    finishBatch: (pairs: BatchPair[]) => actions.finishBatch(target, pairs),
  }).current;

  /** Makes `next` the catalogue in use; ids new to the page get their state from `fresh`. */
  const adopt = useCallback((next: Catalogue, fresh: (id: string) => TweakStates[string]) => {
    const catalogue = withoutHidden(next);
    inUse.current = catalogue;
    setTweaks(catalogue);
    // Ids the new catalogue lacks keep their states; they only drop out of the lists.
    setStates((current) => withStatesFor(current, Object.keys(catalogue), fresh));
  }, []);

  const scan = useCallback(async () => {
    await runLaunchScan(inUse.current, {
      setStates,
      addLog: (message) => addLog.current(message),
      resolved: target.resolved,
      setDrift: (reports) => setDrift(Object.fromEntries(reports.map(({ id, values }) => [id, values]))),
    });
    setReady(true);
  }, []);

  const loadCached = useCallback(async () => {
    const cached = await loadCachedCatalogue(storage);
    if (cached) adopt(cached, (id) => ({ ...idleState(), enabled: selections.current![id] === true }));
  }, [adopt, storage]);

  const refresh = useCallback(async () => {
    const fresh = await refreshCatalogue(storage);
    if (fresh) adopt(fresh, idleState);
  }, [adopt, storage]);

  // A burst of queue changes is written once, half a second after the last.
  useEffect(() => {
    if (Object.keys(states).length === 0) return;
    const timer = setTimeout(() => {
      storage.setItem(SELECTIONS_KEY, JSON.stringify(selectionsOf(states)));
    }, SELECTIONS_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [states, storage]);

  return {
    ...activity,
    tweaks,
    states,
    setStates,
    ready,
    applying,
    drift,
    chosenOptions,
    chooseOption,
    resolved: target.resolved,
    applyItem: target.applyItem,
    toggle,
    ...operations,
    scan,
    loadCachedCatalogue: loadCached,
    refreshCatalogue: refresh,
  };
}
