// What the page does to tweaks through the core, one function per action over the store. The
// core resolves each tweak from its id and writes every activity-log line; the page follows the
// answers into the states and the toasts.
import {
  applyTweak as applyTweakCommand,
  clearLog as clearLogCommand,
  errorText,
  getCatalogue,
  loadLog as loadLogCommand,
  onActivityLog,
  refreshCatalogue as refreshCatalogueCommand,
  restorePreviousValues as restorePreviousValuesCommand,
  undoTweak as undoTweakCommand,
  undoTweaksBatch as undoTweaksBatchCommand,
  type BatchPair,
  type CatalogueAnswer,
} from '../bridge';
import { tweakName, withoutHidden } from '../catalogue/catalogue';
import { OPTIONS_KEY } from '../tweaks/resolve';
import { unqueueIncompatible, unqueueLaptopWarned, unqueueX3dExcluded } from '../tweaks/rules';
import { appliedState, errorState, idleState, SELECTIONS_KEY, selectionsOf, updateExisting, withStatesFor } from '../tweaks/states';
import type { TweakState, TweakStates } from '../tweaks/types';
import { selectFacts, selectItem } from './rules';
import type { AppStore } from './store';
import { showToast } from './ui';

export interface BatchCounts {
  applied: number;
  failed: number;
}

const SELECTIONS_SAVE_DELAY_MS = 500;

export function setStates(store: AppStore, change: (states: TweakStates) => TweakStates): void {
  store.update('tweaks', ({ states }) => ({ states: change(states) }));
}

const withStatus = (status: TweakState['status']) => (state: TweakState): TweakState => ({
  enabled: state.enabled,
  status,
});

const setOne = (store: AppStore, id: string, change: (state: TweakState) => TweakState) =>
  setStates(store, (states) => updateExisting(states, [id], change));

/** Forgets what the drift check found for these tweaks: they were just applied again or taken back. */
function clearDrift(store: AppStore, ids: string[]): void {
  store.update('tweaks', ({ drift }) => {
    if (!ids.some((id) => id in drift)) return {};
    const next = { ...drift };
    for (const id of ids) delete next[id];
    return { drift: next };
  });
}

/** Flips a tweak's queue flag; nothing else. */
export function toggle(store: AppStore, id: string): void {
  setStates(store, (states) => {
    const state = states[id];
    return state ? { ...states, [id]: { ...state, enabled: !state.enabled } } : states;
  });
}

/** Stores a choice at once. */
export function chooseOption(store: AppStore, id: string, optionId: string): void {
  const options = { ...store.get().tweaks.options, [id]: optionId };
  store.storage.setItem(OPTIONS_KEY, JSON.stringify(options));
  store.update('tweaks', { options });
}

/** "Retry" on a card: applies one tweak again; its queue flag stays as it was. */
export async function applyTweak(store: AppStore, id: string): Promise<void> {
  const { option } = selectItem(store.get(), id);
  setOne(store, id, withStatus('applying'));
  try {
    await applyTweakCommand(id, option);
    setOne(store, id, (state) => ({ enabled: state.enabled, status: 'applied' }));
    clearDrift(store, [id]);
  } catch (error) {
    setOne(store, id, (state) => errorState(state, errorText(error)));
  }
}

/** Undo and "Restore my previous value" on the recovery screen: one tweak back, with a toast. */
async function takeBack(
  store: AppStore,
  id: string,
  command: (id: string) => Promise<unknown>,
  doneText: (name: string) => string,
): Promise<void> {
  const name = tweakName(store.get().tweaks.catalogue, id);
  setOne(store, id, withStatus('undoing'));
  try {
    await command(id);
    setOne(store, id, idleState);
    clearDrift(store, [id]);
    showToast(store, doneText(name), 'info');
  } catch (error) {
    setOne(store, id, (state) => errorState(state, errorText(error)));
    showToast(store, `Failed: ${name}`, 'error');
  }
}

export const undoTweak = (store: AppStore, id: string) =>
  takeBack(store, id, undoTweakCommand, (name) => `Undone: ${name}`);

/** Like Undo, but the core puts back the values its journal recorded before the tweak changed them. */
export const restorePreviousValues = (store: AppStore, id: string) =>
  takeBack(store, id, restorePreviousValuesCommand, (name) => `Previous values restored: ${name}`);

const setApplying = (store: AppStore, applying: boolean) => store.update('tweaks', { applying });

/**
 * Undoes many tweaks in one core call; answers the core's [id, error] pairs. What the core
 * skipped (not applied, or only System Restore takes it back) is left applied; a call that fails
 * as a whole counts against every id.
 */
export async function undoTweaksBatch(store: AppStore, ids: string[]): Promise<BatchPair[]> {
  setApplying(store, true);
  setStates(store, (states) => updateExisting(states, ids, withStatus('undoing')));
  try {
    const { results } = await undoTweaksBatchCommand(ids);
    const answered = new Set(results.map(([id]) => id));
    setStates(store, (states) => {
      let next = updateExisting(states, ids.filter((id) => !answered.has(id)), appliedState);
      for (const [id, error] of results) {
        next = updateExisting(next, [id], (state) => (error === null ? idleState() : errorState(state, error)));
      }
      return next;
    });
    clearDrift(store, results.filter(([, error]) => error === null).map(([id]) => id));
    return results;
  } catch (error) {
    const text = errorText(error);
    setStates(store, (states) => updateExisting(states, ids, (state) => errorState(state, text)));
    return ids.map((id): BatchPair => [id, text]);
  } finally {
    setApplying(store, false);
  }
}

export const startBatch = (store: AppStore) => setApplying(store, true);

/** Takes a batch's answer into the states; ends the running state. Applied tweaks stay queued. */
export function finishBatch(store: AppStore, pairs: BatchPair[]): BatchCounts {
  setStates(store, (states) => {
    let next = states;
    for (const [id, error] of pairs) {
      next = updateExisting(next, [id], (state) => (error === null ? appliedState() : errorState(state, error)));
    }
    return next;
  });
  clearDrift(store, pairs.filter(([, error]) => error === null).map(([id]) => id));
  setApplying(store, false);
  const failed = pairs.filter(([, error]) => error !== null).length;
  return { applied: pairs.length - failed, failed };
}

const isCatalogueAnswer = (value: unknown): value is CatalogueAnswer => {
  const tweaks = (value as CatalogueAnswer | null)?.tweaks;
  return typeof tweaks === 'object' && tweaks !== null && !Array.isArray(tweaks);
};

/**
 * Makes the core's answer the catalogue in use. Ids new to the page start idle, queued as the
 * saved queue says; ids the new catalogue lacks keep their states and only leave the lists.
 */
function adopt(store: AppStore, answer: unknown): void {
  if (!isCatalogueAnswer(answer)) return;
  const catalogue = withoutHidden(answer.tweaks);
  const { selections } = store.internals;
  store.update('tweaks', ({ states }) => ({
    catalogue,
    states: withStatesFor(states, Object.keys(catalogue), (id) => ({ ...idleState(), enabled: selections[id] === true })),
  }));
}

/** At launch: the catalogue the core holds. A failure leaves the catalogue as it is. */
export async function loadCatalogue(store: AppStore): Promise<void> {
  try {
    adopt(store, await getCatalogue());
  } catch {
    // The page opens with what it has; the refresh may still bring a catalogue.
  }
  store.update('tweaks', { catalogueLoaded: true });
}

/** Once per page load: the core fetches and verifies the service's catalogue; failures change nothing. */
export async function refreshCatalogue(store: AppStore): Promise<void> {
  try {
    adopt(store, await refreshCatalogueCommand());
  } catch {
    // No service, no newer catalogue, or one that did not verify: the core keeps its own.
  }
}

/** Takes every "activity-log" event into the log until the returned function is called. */
export function followActivityLog(store: AppStore): () => void {
  return onActivityLog(({ lines }) => {
    if (!Array.isArray(lines)) return;
    store.internals.logChanges += 1;
    store.update('tweaks', { log: lines });
  });
}

/**
 * Reads the log the core keeps: at launch, and again where lines that another process
 * (`korvane apply`) wrote may be missing. A failed read leaves the log as it is.
 */
export async function loadLog(store: AppStore): Promise<void> {
  const asked = store.internals.logChanges;
  try {
    const lines = await loadLogCommand();
    if (Array.isArray(lines) && store.internals.logChanges === asked) store.update('tweaks', { log: lines });
  } catch {
    // The log stays as it is; the next change the core sends brings it all.
  }
}

/** Asks the core to empty the log; its "activity-log" event brings the empty one. */
export function clearLog(): void {
  clearLogCommand().catch(() => {});
}

/** Writes a burst of queue changes once, half a second after the last; until the returned function is called. */
export function saveQueueChanges(store: AppStore): () => void {
  let states = store.get().tweaks.states;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = store.subscribe(() => {
    const next = store.get().tweaks.states;
    if (next === states) return;
    states = next;
    if (Object.keys(states).length === 0) return;
    clearTimeout(timer);
    timer = setTimeout(() => store.storage.setItem(SELECTIONS_KEY, JSON.stringify(selectionsOf(states))), SELECTIONS_SAVE_DELAY_MS);
  });
  return () => {
    stop();
    clearTimeout(timer);
  };
}

/**
 * Keeps the queue to what this machine can take: once the system information is in, and again
 * when it, the catalogue or the compatibility facts change, queued tweaks that no longer fit are
 * taken out. Applied tweaks are never touched. The catalogue arrives from the core after the
 * page opens, and the saved queue with it: nothing is judged against the empty one.
 */
export function keepQueueCompatible(store: AppStore): () => void {
  let incompatible = '';
  let laptopWarned = '';
  let x3d = '';
  const check = () => {
    const state = store.get();
    const { catalogue } = state.tweaks;
    const { systemInfo } = state.machine;
    const facts = selectFacts(state);
    const catalogueIn = Object.keys(catalogue).length > 0;
    if (!catalogueIn) return;

    // The two flags are what compatibility reads; the information object stands for "it changed".
    const incompatibleKey = systemInfo ? keyOf(systemInfo, catalogue, facts.windows11, facts.nvidia) : '';
    if (incompatibleKey !== incompatible) {
      incompatible = incompatibleKey;
      if (systemInfo) setStates(store, (states) => unqueueIncompatible(states, catalogue, facts));
    }
    // Once, when the laptop check has answered: a warned tweak the user adds afterwards stays queued.
    const laptopKey = facts.laptop ? 'laptop' : '';
    if (laptopKey !== laptopWarned) {
      laptopWarned = laptopKey;
      if (facts.laptop) setStates(store, (states) => unqueueLaptopWarned(states, catalogue));
    }
    const x3dKey = systemInfo && facts.x3d ? keyOf(systemInfo) : '';
    if (x3dKey !== x3d) {
      x3d = x3dKey;
      if (x3dKey) setStates(store, unqueueX3dExcluded);
    }
  };
  check();
  return store.subscribe(check);
}

/** A key that changes when any of the objects is replaced. */
const identities = new WeakMap<object, number>();
let nextIdentity = 0;
function keyOf(...parts: unknown[]): string {
  return parts
    .map((part) => {
      if (typeof part !== 'object' || part === null) return String(part);
      if (!identities.has(part)) identities.set(part, ++nextIdentity);
      return `#${identities.get(part)}`;
    })
    .join('|');
}
