// What the page does to tweaks through the core, one function per action. The core resolves
// each tweak from its id and writes every activity-log line; the page follows the answers into
// the states and the toasts. Each works on a target handed in by the store, so tests can drive it
// without rendering.
import {
  applyTweak as applyTweakCommand,
  errorText,
  restorePreviousValues as restorePreviousValuesCommand,
  undoTweak as undoTweakCommand,
  undoTweaksBatch as undoTweaksBatchCommand,
  type BatchPair,
  type TweakItem,
} from '../bridge';
import { tweakName } from '../catalogue/catalogue';
import type { Catalogue } from '../catalogue/types';
import type { ShowToast } from '../shell/toasts/use-toasts';
import { appliedState, errorState, idleState, updateExisting } from './states';
import type { TweakState, TweakStates } from './types';

export interface ActionTarget {
  /** The catalogue in use at the moment of the call. */
  catalogue(): Catalogue;
  /** What apply sends: the id and, for an entry with options, the option in force. */
  item(id: string): TweakItem;
  setStates(change: (states: TweakStates) => TweakStates): void;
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

function setOne(target: ActionTarget, id: string, change: (state: TweakState) => TweakState) {
  target.setStates((states) => updateExisting(states, [id], change));
}

/** "Retry" on a card: applies one tweak again; its queue flag stays as it was. */
export async function applyTweak(target: ActionTarget, id: string): Promise<void> {
  const { option } = target.item(id);
  setOne(target, id, withStatus('applying'));
  try {
    await applyTweakCommand(id, option);
    setOne(target, id, (state) => ({ enabled: state.enabled, status: 'applied' }));
    target.clearDrift([id]);
  } catch (error) {
    setOne(target, id, (state) => errorState(state, errorText(error)));
  }
}

/** Undo and "Restore my previous value" on the recovery screen: one tweak back, with a toast. */
async function takeBack(
  target: ActionTarget,
  id: string,
  command: (id: string) => Promise<unknown>,
  doneText: (name: string) => string,
): Promise<void> {
  const name = tweakName(target.catalogue(), id);
  setOne(target, id, withStatus('undoing'));
  try {
    await command(id);
    setOne(target, id, idleState);
    target.clearDrift([id]);
    target.showToast(doneText(name), 'info');
  } catch (error) {
    setOne(target, id, (state) => errorState(state, errorText(error)));
    target.showToast(`Failed: ${name}`, 'error');
  }
}

export const undoTweak = (target: ActionTarget, id: string) =>
  takeBack(target, id, undoTweakCommand, (name) => `Undone: ${name}`);

/** Like Undo, but the core puts back the values its journal recorded before the tweak changed them. */
export const restorePreviousValues = (target: ActionTarget, id: string) =>
  takeBack(target, id, restorePreviousValuesCommand, (name) => `Previous values restored: ${name}`);

/**
 * Undoes many tweaks in one core call; answers the core's [id, error] pairs. What the core
 * skipped (not applied, or only System Restore takes it back) is left applied; a call that fails
 * as a whole counts against every id.
 */
export async function undoTweaksBatch(target: ActionTarget, ids: string[]): Promise<BatchPair[]> {
  target.setApplying(true);
  target.setStates((states) => updateExisting(states, ids, withStatus('undoing')));
  try {
    const { results } = await undoTweaksBatchCommand(ids);
    const answered = new Set(results.map(([id]) => id));
    target.setStates((states) => {
      let next = updateExisting(states, ids.filter((id) => !answered.has(id)), appliedState);
      for (const [id, error] of results) {
        next = updateExisting(next, [id], (state) => (error === null ? idleState() : errorState(state, error)));
      }
      return next;
    });
    target.clearDrift(results.filter(([, error]) => error === null).map(([id]) => id));
    return results;
  } catch (error) {
    const text = errorText(error);
    target.setStates((states) => updateExisting(states, ids, (state) => errorState(state, text)));
    return ids.map((id): BatchPair => [id, text]);
  } finally {
    target.setApplying(false);
  }
}

export function startBatch(target: ActionTarget): void {
  target.setApplying(true);
}

/** Takes a batch's answer into the states; ends the running state. Applied tweaks stay queued. */
export function finishBatch(target: ActionTarget, pairs: BatchPair[]): BatchCounts {
  target.setStates((states) => {
    let next = states;
    for (const [id, error] of pairs) {
      next = updateExisting(next, [id], (state) => (error === null ? appliedState() : errorState(state, error)));
    }
    return next;
  });
  target.clearDrift(pairs.filter(([, error]) => error === null).map(([id]) => id));
  target.setApplying(false);
  const failed = pairs.filter(([, error]) => error !== null).length;
  return { applied: pairs.length - failed, failed };
}
