import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { getCatalogue, refreshCatalogue, type BatchPair, type CatalogueAnswer, type DriftValue, type TweakItem } from '../bridge';
import { withoutHidden } from '../catalogue/catalogue';
import type { Catalogue, CatalogueEntry } from '../catalogue/types';
import type { ShowToast } from '../shell/toasts/use-toasts';
import * as actions from './actions';
import { useActivityLog, type ActivityLog } from './activity-log';
import { runLaunchScan } from './launch-scan';
import { displayedEntry, OPTIONS_KEY, readChosenOptions, tweakItem } from './resolve';
import { idleState, initialStates, readSelections, SELECTIONS_KEY, selectionsOf, withStatesFor } from './states';
import type { TweakStates } from './types';

const SELECTIONS_SAVE_DELAY_MS = 500;
/** The catalogue until the core has sent its own. */
const NO_TWEAKS: Catalogue = {};

export interface TweakStore extends ActivityLog {
  /** The core's catalogue, hidden entries dropped; empty until `loadCatalogue` has it. */
  tweaks: Catalogue;
  states: TweakStates;
  setStates(change: TweakStates | ((states: TweakStates) => TweakStates)): void;
  /** True once the launch's read of the catalogue has ended, whichever way. */
  catalogueLoaded: boolean;
  /** True once the launch scan has ended, whichever way. */
  ready: boolean;
  /** True while a batch runs. */
  applying: boolean;
  /** Tweak id to the id of the option the user chose. */
  chosenOptions: Record<string, string>;
  /** Stores a choice at once. */
  chooseOption(id: string, optionId: string): void;
  /** The entry as the review shows it: named and described with the chosen option. */
  displayed(id: string): CatalogueEntry | undefined;
  /** What the core is asked to apply for a tweak: its id and the option in force. */
  item(id: string): TweakItem;
  /** Flips a tweak's queue flag; nothing else. */
  toggle(id: string): void;
  applyTweak(id: string): Promise<void>;
  undoTweak(id: string): Promise<void>;
  /** Takes a tweak back to the values the core's journal recorded before it changed them. */
  restorePreviousValues(id: string): Promise<void>;
  /** Applied tweak id to its values that were changed back behind Korvane's back (found at launch). */
  drift: Record<string, DriftValue[]>;
  undoTweaksBatch(ids: string[]): Promise<BatchPair[]>;
  startBatch(): void;
  finishBatch(pairs: BatchPair[]): actions.BatchCounts;
  /** The launch scan; call once per page load, once the catalogue is in. */
  scan(): Promise<void>;
  /** At launch: the catalogue the core holds. A failure leaves the catalogue as it is. */
  loadCatalogue(): Promise<void>;
  /** Once per page load: the core fetches and verifies the service's catalogue; failures change nothing. */
  refreshCatalogue(): Promise<void>;
}

const isCatalogueAnswer = (value: unknown): value is CatalogueAnswer => {
  const tweaks = (value as CatalogueAnswer | null)?.tweaks;
  return typeof tweaks === 'object' && tweaks !== null && !Array.isArray(tweaks);
};

const noToast: ShowToast = () => {};

/** `initial` stands in for the core's catalogue where a test renders without a launch. */
export function useTweakStore(
  storage: Storage = localStorage,
  showToast: ShowToast = noToast,
  initial: Catalogue = NO_TWEAKS,
): TweakStore {
  // Read once: the catalogue arrives after the first render and takes its queue from what was saved.
  const selections = useRef<Record<string, boolean> | null>(null);
  selections.current ??= readSelections(storage);
  const [tweaks, setTweaks] = useState(() => withoutHidden(initial));
  const [catalogueLoaded, setCatalogueLoaded] = useState(false);
  const [states, setStates] = useState<TweakStates>(() => initialStates(tweaks, selections.current!));
  const [ready, setReady] = useState(false);
  const [applying, setApplying] = useState(false);
  const [drift, setDrift] = useState<Record<string, DriftValue[]>>({});
  const [chosenOptions, setChosenOptions] = useState(() => readChosenOptions(storage));
  const activity = useActivityLog();
  // The scan runs on the catalogue in use when it starts, which may not have rendered yet.
  const inUse = useRef(tweaks);
  const chosen = useRef(chosenOptions);
  chosen.current = chosenOptions;
  const toast = useRef(showToast);
  toast.current = showToast;

  const target = useRef<actions.ActionTarget>({
    catalogue: () => inUse.current,
    item: (id) => tweakItem(inUse.current[id], id, chosen.current[id]),
    setStates,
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
    startBatch: () => actions.startBatch(target),
    finishBatch: (pairs: BatchPair[]) => actions.finishBatch(target, pairs),
  }).current;

  /**
   * Makes the core's answer the catalogue in use. Ids new to the page start idle, queued as
   * the saved queue says; ids the new catalogue lacks keep their states and only leave the lists.
   */
  const adopt = useCallback((answer: unknown) => {
    if (!isCatalogueAnswer(answer)) return;
    const catalogue = withoutHidden(answer.tweaks);
    inUse.current = catalogue;
    setTweaks(catalogue);
    setStates((current) =>
      withStatesFor(current, Object.keys(catalogue), (id) => ({ ...idleState(), enabled: selections.current![id] === true })),
    );
  }, []);

  const loadCatalogue = useCallback(async () => {
    try {
      adopt(await getCatalogue());
    } catch {
      // The page opens with what it has; the refresh may still bring a catalogue.
    }
    setCatalogueLoaded(true);
  }, [adopt]);

  const refresh = useCallback(async () => {
    try {
      adopt(await refreshCatalogue());
    } catch {
      // No service, no newer catalogue, or one that did not verify: the core keeps its own.
    }
  }, [adopt]);

  const scan = useCallback(async () => {
    await runLaunchScan(inUse.current, {
      setStates,
      optionOf: (id) => target.item(id).option,
      setDrift: (reports) => setDrift(Object.fromEntries(reports.map(({ id, values }) => [id, values]))),
    });
    setReady(true);
  }, []);

  const displayed = useCallback((id: string) => {
    const entry = inUse.current[id];
    return entry && displayedEntry(entry, chosen.current[id]);
  }, []);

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
    catalogueLoaded,
    ready,
    applying,
    drift,
    chosenOptions,
    chooseOption,
    displayed,
    item: target.item,
    toggle,
    ...operations,
    scan,
    loadCatalogue,
    refreshCatalogue: refresh,
  };
}
