// What the page does to tweaks through the core, one function per action. Each works on a
// target (states, log, toasts) handed in by the store, so tests can drive it without rendering.
import {
  applyTweak as applyTweakCommand,
  errorText,
  restorePreviousValues as restorePreviousValuesCommand,
  undoTweak as undoTweakCommand,
  undoTweaksBatch as undoTweaksBatchCommand,
  type BatchItem,
  type BatchPair,
} from '../bridge';
import { tweakName } from '../catalogue/catalogue';
import type { Catalogue, CatalogueEntry } from '../catalogue/types';
import type { ShowToast } from '../shell/toasts/use-toasts';
import { errorState, idleState, updateExisting } from './states';
import type { TweakState, TweakStates } from './types';

export interface ActionTarget {
  /** The catalogue in use at the moment of the call. */
  catalogue(): Catalogue;
  /** The definition sent to apply: the entry with its chosen option folded in. */
  resolved(id: string): CatalogueEntry | undefined;
  /** What apply sends: the resolved definition and, for an entry with options, the option in force. */
  applyItem(id: string): BatchItem | undefined;
  setStates(change: (states: TweakStates) => TweakStates): void;
  addLog(message: string): void;
  setApplying(applying: boolean): void;
  showToast: ShowToast;
  /** Forgets what the drift check found for these tweaks: they were just applied again or taken back. */
  clearDrift(ids: string[]): void;
}

export interface BatchCounts {
  applied: number;
  failed: number;
}

const withStatus = (status: TweakState['status']) => (state: TweakState): TweakState => ({
  enabled: state.enabled,
  status,
});
const queuedApplied = (): TweakState => ({ enabled: true, status: 'applied' });

function setOne(target: ActionTarget, id: string, change: (state: TweakState) => TweakState) {
  target.setStates((states) => updateExisting(states, [id], change));
}

/** "Retry" on a card: applies one tweak again; its queue flag stays as it was. */
export async function applyTweak(target: ActionTarget, id: string): Promise<void> {
  const name = tweakName(target.catalogue(), id);
  const item = target.applyItem(id);
  setOne(target, id, withStatus('applying'));
  target.addLog(`→ ${name}`);
  try {
    if (!item) throw `Tweak ${id} is not in the catalogue`;
    await applyTweakCommand(id, item.def, item.option);
    setOne(target, id, (state) => ({ enabled: state.enabled, status: 'applied' }));
    target.clearDrift([id]);
    target.addLog(`✓ ${name}`);
  } catch (error) {
    setOne(target, id, (state) => errorState(state, errorText(error)));
    target.addLog(`✗ ${name}: Failed to apply`);
  }
}

/** "Undo" on the recovery screen: the unchanged catalogue entry goes to the core. */
export async function undoTweak(target: ActionTarget, id: string): Promise<void> {
  const catalogue = target.catalogue();
  const name = tweakName(catalogue, id);
  const entry = catalogue[id];
  setOne(target, id, withStatus('undoing'));
  target.addLog(`↩ ${name}`);
  try {
    if (!entry) throw `Tweak ${id} is not in the catalogue`;
    await undoTweakCommand(id, entry);
    setOne(target, id, idleState);
    target.clearDrift([id]);
    target.addLog(`✓ Undone: ${name}`);
    target.showToast(`Undone: ${name}`, 'info');
  } catch (error) {
    setOne(target, id, (state) => errorState(state, errorText(error)));
    target.addLog(`✗ ${name}: Failed to undo`);
    target.showToast(`Failed: ${name}`, 'error');
  }
}

/**
 * "Restore my previous value" on the recovery screen: like "Undo", but the core puts back the
 * values its journal recorded before the tweak changed them instead of the definition's originals.
 */
export async function restorePreviousValues(target: ActionTarget, id: string): Promise<void> {
  const catalogue = target.catalogue();
  const name = tweakName(catalogue, id);
  const entry = catalogue[id];
  setOne(target, id, withStatus('undoing'));
  target.addLog(`↩ ${name} (previous values)`);
  try {
    if (!entry) throw `Tweak ${id} is not in the catalogue`;
    await restorePreviousValuesCommand(id, entry);
    setOne(target, id, idleState);
    target.clearDrift([id]);
    target.addLog(`✓ Previous values restored: ${name}`);
    target.showToast(`Previous values restored: ${name}`, 'info');
  } catch (error) {
    setOne(target, id, (state) => errorState(state, errorText(error)));
    target.addLog(`✗ ${name}: Failed to restore previous values`);
    target.showToast(`Failed: ${name}`, 'error');
  }
}

/** Undoes many tweaks in one core call; answers one [id, error] pair per id, whatever happens. */
export async function undoTweaksBatch(target: ActionTarget, ids: string[]): Promise<BatchPair[]> {
  const catalogue = target.catalogue();
  target.setApplying(true);
  target.addLog(`Undoing ${ids.length} tweaks...`);
  target.setStates((states) => updateExisting(states, ids, withStatus('undoing')));
  try {
    const known = ids.filter((id) => catalogue[id]);
    const pairs: BatchPair[] = await undoTweaksBatchCommand(known.map((id) => ({ id, def: catalogue[id]! })));
    target.setStates((states) => {
      let next = states;
      for (const [id, error] of pairs) {
        next = updateExisting(next, [id], (state) => (error === null ? idleState() : errorState(state, error)));
      }
      return next;
    });
    target.clearDrift(pairs.filter(([, error]) => error === null).map(([id]) => id));
    for (const [id, error] of pairs) {
      const name = tweakName(catalogue, id);
      target.addLog(error === null ? `Undone: ${name}` : `Failed to undo: ${name}`);
    }
    const failures = pairs.filter(([, error]) => error !== null).length;
    target.addLog(failures === 0 ? 'Undo complete' : `Undo complete with ${failures} failed`);
    return pairs;
  } catch (error) {
    const text = errorText(error);
    target.setStates((states) => updateExisting(states, ids, (state) => errorState(state, text)));
    target.addLog(`Batch undo failed: ${text}`);
    return ids.map((id): BatchPair => [id, text]);
  } finally {
    target.setApplying(false);
  }
}

export function startBatch(target: ActionTarget, count: number): void {
  target.setApplying(true);
  target.addLog(`Applying ${count} tweaks…`);
}

/** Takes a batch's answer into the states and the log; ends the running state. */
export function finishBatch(target: ActionTarget, pairs: BatchPair[]): BatchCounts {
  const catalogue = target.catalogue();
  target.setStates((states) => {
    let next = states;
    for (const [id, error] of pairs) {
      next = updateExisting(next, [id], (state) => (error === null ? queuedApplied() : errorState(state, error)));
    }
    return next;
  });
  target.clearDrift(pairs.filter(([, error]) => error === null).map(([id]) => id));
  let failed = 0;
  for (const [id, error] of pairs) {
    const name = tweakName(catalogue, id);
    if (error === null) {
      target.addLog(`✓ ${name}`);
    } else {
      failed += 1;
      target.addLog(`✗ ${name}: Failed to apply`);
    }
  }
  target.addLog('Complete');
  target.setApplying(false);
  return { applied: pairs.length - failed, failed };
}
