// The flows that change the system from the page: the review before applying, the batch apply,
// the one-click profiles and undo all. The core runs a batch whole (order, what this PC can take,
// the restore point and its log); the page asks, follows the core's events in the progress dialog
// and takes the answer into the states. Plain functions over a context, so tests drive them with
// the mock bridge and no rendering.
import {
  applyTweaksBatch,
  errorText,
  isElevated,
  isRestorePointRecorded,
  onRestorePoint,
  onTweakProgress,
  type BatchAnswer,
  type BatchPair,
  type RestorePointChoice,
  type TweakItem,
  type TweakProgress,
} from '../bridge';
import { tweakName } from '../catalogue/catalogue';
import type { Catalogue } from '../catalogue/types';
import type { ScreenId } from '../screens/screens';
import {
  NO_DIALOG,
  type DialogState,
  type ProgressItem,
  type ProgressState,
  type ReviewState,
} from '../shell/dialogs/dialog-state';
import type { ShowToast } from '../shell/toasts/use-toasts';
import type { ProfileId } from './rules';
import type { TweakStore } from './store';
import type { TweakRules } from './use-rules';

export const EXPLORER_RESTART_ID = '__explorer_restart__';
const NOTHING_TO_APPLY = 'No compatible optimisations are selected for this PC.';

export interface TweakFlows {
  /** Opens the review dialog for the compatible ones of `ids`; "Apply Now" runs the batch. */
  review(ids: string[]): Promise<void>;
  /** The batch apply; the core makes the restore point first when none is recorded. */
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
  showToast: ShowToast;
  openDialog(dialog: DialogState): void;
  /** Changes the open progress dialog; ignored when another dialog has replaced it. */
  updateProgress(change: (progress: ProgressState) => ProgressState): void;
  setScreen(id: ScreenId): void;
  setOptimizerTab(tab: string): void;
}

/** A yes-or-no question to the core; one that fails counts as no. */
async function ask(question: () => Promise<boolean>): Promise<boolean> {
  try {
    return (await question()) === true;
  } catch {
    return false;
  }
}

function progressName(catalogue: Catalogue, id: string): string {
  return id === EXPLORER_RESTART_ID ? 'Restart Explorer' : tweakName(catalogue, id);
}

/**
 * Follows the core's "restore-point" and "tweak-progress" events into the progress dialog until
 * the returned function is called: the restore phase while the point is being made (and, when
 * Windows made none, until the answer says what next), then one line per tweak.
 */
function followProgress(context: FlowContext, busyStatus: string): () => void {
  const catalogue = context.store().tweaks;
  const stopRestore = onRestorePoint(({ status }) => {
    if (status === 'not_made') return;
    context.updateProgress((progress) => ({ ...progress, phase: status === 'creating' ? 'restore' : 'tweaks' }));
  });
  const stopTweaks = onTweakProgress((event: TweakProgress) => {
    const name = progressName(catalogue, event.id);
    context.updateProgress((progress) =>
      event.status === busyStatus
        ? { ...progress, phase: 'tweaks', total: event.total, currentName: name }
        : {
            ...progress,
            phase: 'tweaks',
            total: event.total,
            currentName: '',
            items: [...progress.items, { name, status: event.status, error: event.error ?? null }],
          },
    );
  });
  return () => {
    stopRestore();
    stopTweaks();
  };
}

/**
 * The dialog's last list, from the answer itself: in serve mode the events travel apart from the
 * reply and some may come after it. Only the Explorer restart that went well is known from its
 * event alone (the answer names it only when it failed).
 */
function finalItems(catalogue: Catalogue, results: BatchPair[], received: ProgressItem[]): ProgressItem[] {
  const items = results.map(([id, error]): ProgressItem => ({
    name: progressName(catalogue, id),
    status: error === null ? 'done' : 'error',
    error,
  }));
  const restart = received.find((item) => item.name === progressName(catalogue, EXPLORER_RESTART_ID));
  if (restart && !results.some(([id]) => id === EXPLORER_RESTART_ID)) items.push(restart);
  return items;
}

export async function review(context: FlowContext, ids: string[], onApply: (ids: string[]) => void): Promise<void> {
  const rules = context.rules();
  const store = context.store();
  const compatible = ids.filter((id) => rules.isCompatible(id));
  if (compatible.length === 0) return;
  const [isAdmin, recorded] = await Promise.all([ask(isElevated), ask(isRestorePointRecorded)]);
  const shown = compatible.map((id) => ({ id, entry: store.displayed(id)! }));
  const state: ReviewState = {
    ids: compatible,
    selectedCount: compatible.length,
    adminCount: shown.filter(({ entry }) => entry.requires_admin).length,
    rebootCount: shown.filter(({ entry }) => entry.requires_reboot).length,
    warnings: shown.flatMap(({ id, entry }) => {
      const warning = rules.warningOfShown(id, entry);
      return warning ? [{ id, name: entry.name, warning }] : [];
    }),
    ...restoreRow(recorded, isAdmin),
    preview: shown.map(({ id, entry }) => ({ ...store.item(id), name: entry.name })),
  };
  context.openDialog({ kind: 'review', review: state, onApply });
}

function restoreRow(recorded: boolean, isAdmin: boolean): Pick<ReviewState, 'restoreStatus' | 'restoreTone'> {
  if (recorded) return { restoreStatus: 'A Korvane restore point has already been created.', restoreTone: 'ready' };
  if (isAdmin) return { restoreStatus: 'A Windows restore point will be created before tweaks apply.', restoreTone: 'create' };
  return { restoreStatus: 'Run as Administrator to create restore protection before applying.', restoreTone: 'admin' };
}

/** The batch call; one that fails as a whole counts against every tweak, as a worker failure does. */
async function runBatch(items: TweakItem[], restorePoint: RestorePointChoice): Promise<BatchAnswer> {
  try {
    return await applyTweaksBatch(items, restorePoint);
  } catch (error) {
    const text = errorText(error);
    const results = items.map(({ id }): BatchPair => [id, text]);
    return { outcome: 'done', results, skipped: [], applied: 0, failed: results.length, restore_point: null };
  }
}

export async function applyBatch(
  context: FlowContext,
  ids: string[],
  restorePoint: RestorePointChoice = 'make',
): Promise<void> {
  const rules = context.rules();
  const compatible = ids.filter((id) => rules.isCompatible(id));
  if (compatible.length === 0) {
    context.showToast(NOTHING_TO_APPLY, 'info');
    return;
  }
  const total = compatible.length;
  const store = context.store();
  // Asked first only to open on the right phase; the core decides whether it makes a point.
  const pointFirst = restorePoint === 'make' && !(await ask(isRestorePointRecorded));
  context.openDialog({
    kind: 'progress',
    progress: { phase: pointFirst ? 'restore' : 'tweaks', operation: 'apply', total, currentName: '', items: [] },
  });
  store.startBatch();
  const stop = followProgress(context, 'applying');
  let answer: BatchAnswer;
  try {
    answer = await runBatch(compatible.map((id) => store.item(id)), restorePoint);
  } finally {
    stop();
  }

  if (answer.outcome === 'done') {
    const counts = context.store().finishBatch(answer.results);
    context.updateProgress((progress) => ({
      ...progress,
      phase: 'done',
      currentName: '',
      items: finalItems(store.tweaks, answer.results, progress.items),
      ...counts,
    }));
    return;
  }
  context.store().finishBatch([]);
  if (answer.outcome === 'nothing') {
    context.openDialog(NO_DIALOG);
    context.showToast(NOTHING_TO_APPLY, 'info');
    return;
  }
  // Stopped: Windows made no restore point. The core has logged it; the user chooses.
  const goOn = await new Promise<boolean>((choose) =>
    context.openDialog({
      kind: 'progress',
      progress: {
        phase: 'restore',
        operation: 'apply',
        total,
        currentName: '',
        items: [],
        restoreMissing: { reason: answer.restore_point?.reason ?? null },
      },
      onRestoreChoice: choose,
    }),
  );
  if (goOn) {
    await applyBatch(context, ids, 'skip');
    return;
  }
  context.openDialog(NO_DIALOG);
  context.showToast('Nothing was applied.', 'info');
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
      items: finalItems(catalogue, pairs, progress.items),
      applied: successes,
      failed: failures,
    }));
    if (failures > 0) context.showToast(`Undid ${successes} tweaks, ${failures} failed`, 'info');
    else context.showToast(`Undid ${successes} tweaks`, 'success');
  } finally {
    stop();
  }
}
