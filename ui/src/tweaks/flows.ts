// The flows that change the system from the page: the review before applying, the batch apply
// (restore point first), the one-click profiles and undo all. Plain functions over a context, so
// tests drive them with the mock bridge and no rendering.
import {
  applyTweaksBatch,
  createRestorePoint,
  errorText,
  isElevated,
  onTweakProgress,
  type BatchPair,
  type TweakProgress,
} from '../bridge';
import { tweakName } from '../catalogue/catalogue';
import type { Catalogue } from '../catalogue/types';
import type { ScreenId } from '../screens/screens';
import { NO_DIALOG, type DialogState, type ProgressState, type ReviewState } from '../shell/dialogs/dialog-state';
import type { ShowToast } from '../shell/toasts/use-toasts';
import { noPointLogLine, readListing, restoreOutcome } from './restore-status';
import type { ProfileId } from './rules';
import type { TweakStore } from './store';
import type { TweakRules } from './use-rules';

export const RESTORE_STATE_KEY = 'korvane:restore_state';
export const EXPLORER_RESTART_ID = '__explorer_restart__';

export interface TweakFlows {
  /** Opens the review dialog for the compatible ones of `ids`; "Apply Now" runs the batch. */
  review(ids: string[]): Promise<void>;
  /** The batch apply, restore point first when none is recorded. */
  applyBatch(ids: string[]): Promise<void>;
  /** A one-click profile: the optimiser on its tab and the review, or a toast when there is nothing to do. */
  runProfile(profile: ProfileId): Promise<void>;
  /** Undoes every applied, undoable tweak of the catalogue. */
  undoAll(): Promise<void>;
  /** Applies again, as one batch, applied tweaks whose values were changed back behind Korvane's back. */
  reapply(ids: string[]): Promise<void>;
  /** True while the progress dialog is open. */
  progressOpen: boolean;
}

/** What the flows read and drive; the root component supplies the live values. */
export interface FlowContext {
  store(): TweakStore;
  rules(): TweakRules;
  storage: Storage;
  showToast: ShowToast;
  openDialog(dialog: DialogState): void;
  /** Changes the open progress dialog; ignored when another dialog has replaced it. */
  updateProgress(change: (progress: ProgressState) => ProgressState): void;
  setScreen(id: ScreenId): void;
  setOptimizerTab(tab: string): void;
}

export function restorePointRecorded(storage: Storage): boolean {
  return storage.getItem(RESTORE_STATE_KEY) === 'created';
}

async function elevated(): Promise<boolean> {
  try {
    return (await isElevated()) === true;
  } catch {
    return false;
  }
}

function progressName(catalogue: Catalogue, id: string): string {
  return id === EXPLORER_RESTART_ID ? 'Restart Explorer' : tweakName(catalogue, id);
}

/** Follows "tweak-progress" into the progress dialog until the returned function is called. */
function followProgress(context: FlowContext, busyStatus: string): () => void {
  const catalogue = context.store().tweaks;
  return onTweakProgress((event: TweakProgress) => {
    const name = progressName(catalogue, event.id);
    context.updateProgress((progress) =>
      event.status === busyStatus
        ? { ...progress, currentName: name }
        : {
            ...progress,
            currentName: '',
            items: [...progress.items, { name, status: event.status, error: event.error ?? null }],
          },
    );
  });
}

export async function review(context: FlowContext, ids: string[], onApply: (ids: string[]) => void): Promise<void> {
  const rules = context.rules();
  const store = context.store();
  const compatible = ids.filter((id) => rules.isCompatible(id));
  if (compatible.length === 0) return;
  const isAdmin = await elevated();
  const definitions = compatible.map((id) => ({ id, def: store.resolved(id)! }));
  const state: ReviewState = {
    ids: compatible,
    selectedCount: compatible.length,
    adminCount: definitions.filter(({ def }) => def.requires_admin).length,
    rebootCount: definitions.filter(({ def }) => def.requires_reboot).length,
    warnings: definitions.flatMap(({ id, def }) => {
      const warning = rules.warningOfDefinition(id, def);
      return warning ? [{ id, name: def.name, warning }] : [];
    }),
    ...restoreRow(restorePointRecorded(context.storage), isAdmin),
    preview: definitions.map(({ id, def }) => ({ id, def, name: def.name })),
  };
  context.openDialog({ kind: 'review', review: state, onApply });
}

function restoreRow(recorded: boolean, isAdmin: boolean): Pick<ReviewState, 'restoreStatus' | 'restoreTone'> {
  if (recorded) return { restoreStatus: 'A Korvane restore point has already been created.', restoreTone: 'ready' };
  if (isAdmin) return { restoreStatus: 'A Windows restore point will be created before tweaks apply.', restoreTone: 'create' };
  return { restoreStatus: 'Run as Administrator to create restore protection before applying.', restoreTone: 'admin' };
}

export async function applyBatch(context: FlowContext, ids: string[]): Promise<void> {
  const rules = context.rules();
  const compatible = ids.filter((id) => rules.isCompatible(id));
  if (compatible.length === 0) {
    context.showToast('No compatible optimisations are selected for this PC.', 'info');
    return;
  }
  const total = compatible.length;
  const store = context.store();

  if (!restorePointRecorded(context.storage) && !(await makeRestorePoint(context, total))) {
    store.addLog('Batch stopped — no restore point');
    context.openDialog(NO_DIALOG);
    context.showToast('Nothing was applied.', 'info');
    return;
  }

  context.openDialog({
    kind: 'progress',
    progress: { phase: 'tweaks', operation: 'apply', total, currentName: '', items: [] },
  });
  store.startBatch(total);
  const stop = followProgress(context, 'applying');
  try {
    let pairs: BatchPair[];
    try {
      pairs = await applyTweaksBatch(compatible.map((id) => store.applyItem(id)!));
    } catch (error) {
      const text = errorText(error);
      pairs = compatible.map((id): BatchPair => [id, text]);
    }
    const counts = context.store().finishBatch(pairs);
    context.updateProgress((progress) => ({ ...progress, phase: 'done', currentName: '', ...counts }));
  } finally {
    stop();
  }
}

/**
 * The restore point before a first batch. False only when the user chose to stop after Windows
 * made no point; a refused creation or a process without elevation goes on as before.
 */
async function makeRestorePoint(context: FlowContext, total: number): Promise<boolean> {
  const store = context.store();
  context.openDialog({ kind: 'progress', progress: { phase: 'restore', total, currentName: '', items: [] } });
  store.addLog('Creating restore point…');
  if (!(await elevated())) {
    store.addLog('⚠ Restore point skipped — run Korvane as Administrator to enable this');
    return true;
  }
  const before = await readListing();
  let output: unknown;
  try {
    output = await createRestorePoint();
  } catch {
    store.addLog('⚠ Restore point failed — run as Administrator and try again');
    return true;
  }
  const outcome = restoreOutcome(before, await readListing(), typeof output === 'string' ? output : '');
  if (outcome.made) {
    context.storage.setItem(RESTORE_STATE_KEY, 'created');
    store.addLog('✓ Restore point created');
    return true;
  }
  store.addLog(noPointLogLine(outcome.reason));
  const goOn = await new Promise<boolean>((choose) =>
    context.openDialog({
      kind: 'progress',
      progress: { phase: 'restore', total, currentName: '', items: [], restoreMissing: { reason: outcome.reason } },
      onRestoreChoice: choose,
    }),
  );
  if (goOn) store.addLog('Going on without a restore point');
  return goOn;
}

export async function runProfile(context: FlowContext, profile: ProfileId, onApply: (ids: string[]) => void) {
  const list = context.rules().profiles[profile];
  if (list.length === 0) {
    const label = profile === 'minimal' ? 'Minimal' : 'Recommended';
    context.showToast(`${label} profile is already applied for this PC.`, 'info');
    return;
  }
  context.setScreen('optimizer');
  context.setOptimizerTab(profile);
  await review(context, list, onApply);
}

/** Re-apply of drifted tweaks: the batch apply without the review, since each was reviewed before. */
export async function reapply(context: FlowContext, ids: string[]): Promise<void> {
  if (ids.length === 0) return;
  await applyBatch(context, ids);
}

export async function undoAll(context: FlowContext): Promise<void> {
  const store = context.store();
  const catalogue = store.tweaks;
  const ids = Object.entries(store.states)
    .filter(([id, state]) => state.status === 'applied' && catalogue[id] && catalogue[id]!.undoable !== false)
    .map(([id]) => id);
  if (ids.length === 0) return;
  context.openDialog({
    kind: 'progress',
    progress: { phase: 'tweaks', operation: 'undo', total: ids.length, currentName: '', items: [] },
  });
  const stop = followProgress(context, 'undoing');
  try {
    const pairs = await store.undoTweaksBatch(ids);
    const failures = pairs.filter(([, error]) => error !== null).length;
    const successes = pairs.length - failures;
    context.updateProgress((progress) => ({
      ...progress,
      phase: 'done',
      currentName: '',
      applied: successes,
      failed: failures,
    }));
    if (failures > 0) context.showToast(`Undid ${successes} tweaks, ${failures} failed`, 'info');
    else context.showToast(`Undid ${successes} tweaks`, 'success');
  } finally {
    stop();
  }
}
