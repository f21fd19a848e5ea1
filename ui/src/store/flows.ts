// The flows that change the system from the page: the review before applying, the batch apply,
// the one-click profiles and undo all. The core runs a batch whole (order, what this PC can take,
// the restore point and its log); the page asks, follows the core's events in the progress dialog
// and takes the answer into the states. Plain functions over the store, so tests drive them with
// the mock bridge and no rendering. Each reads the store as it is when it reads, so a flow
// started earlier sees what has changed since.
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
import type { ProfileId } from '../tweaks/rules';
import { NO_DIALOG, type ProgressItem, type ReviewState } from './dialog-state';
import { selectDisplayed, selectItem, selectRules } from './rules';
import type { AppStore } from './store';
import { finishBatch, startBatch, undoTweaksBatch } from './tweaks';
import { openDialog, setScreen, setTab, showToast, updateProgress } from './ui';

export const EXPLORER_RESTART_ID = '__explorer_restart__';
const NOTHING_TO_APPLY = 'No compatible optimisations are selected for this PC.';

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
function followProgress(store: AppStore, busyStatus: string): () => void {
  const catalogue = store.get().tweaks.catalogue;
  const stopRestore = onRestorePoint(({ status }) => {
    if (status === 'not_made') return;
    updateProgress(store, (progress) => ({ ...progress, phase: status === 'creating' ? 'restore' : 'tweaks' }));
  });
  const stopTweaks = onTweakProgress((event: TweakProgress) => {
    const name = progressName(catalogue, event.id);
    updateProgress(store, (progress) =>
      event.status === busyStatus
        ? { ...progress, phase: 'tweaks', total: event.total, currentName: name }
        : {
            ...progress,
            phase: 'tweaks',
            total: event.total,
            currentName: '',
            items: [...progress.items, { id: event.id, name, status: event.status, error: event.error ?? null }],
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
    id,
    name: progressName(catalogue, id),
    status: error === null ? 'done' : 'error',
    error,
  }));
  const restart = received.find((item) => item.name === progressName(catalogue, EXPLORER_RESTART_ID));
  if (restart && !results.some(([id]) => id === EXPLORER_RESTART_ID)) items.push(restart);
  return items;
}

/** Opens the review dialog for the compatible ones of `ids`; "Apply Now" runs the batch. */
export async function review(store: AppStore, ids: string[]): Promise<void> {
  const rules = selectRules(store.get());
  const compatible = ids.filter((id) => rules.isCompatible(id));
  if (compatible.length === 0) return;
  const [isAdmin, recorded] = await Promise.all([ask(isElevated), ask(isRestorePointRecorded)]);
  const state = store.get();
  const shown = compatible.map((id) => ({ id, entry: selectDisplayed(state, id)! }));
  const review: ReviewState = {
    ids: compatible,
    selectedCount: compatible.length,
    adminCount: shown.filter(({ entry }) => entry.requires_admin).length,
    rebootCount: shown.filter(({ entry }) => entry.requires_reboot).length,
    warnings: shown.flatMap(({ id, entry }) => {
      const warning = rules.warningOfShown(id, entry);
      return warning ? [{ id, name: entry.name, warning }] : [];
    }),
    ...restoreRow(recorded, isAdmin),
    preview: shown.map(({ id, entry }) => ({ ...selectItem(state, id), name: entry.name })),
  };
  openDialog(store, { kind: 'review', review, onApply: (chosen) => void applyBatch(store, chosen) });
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

/** The batch apply; the core makes the restore point first when none is recorded. */
export async function applyBatch(
  store: AppStore,
  ids: string[],
  restorePoint: RestorePointChoice = 'make',
): Promise<void> {
  const rules = selectRules(store.get());
  const compatible = ids.filter((id) => rules.isCompatible(id));
  if (compatible.length === 0) {
    showToast(store, NOTHING_TO_APPLY, 'info');
    return;
  }
  const total = compatible.length;
  // Asked first only to open on the right phase; the core decides whether it makes a point.
  const pointFirst = restorePoint === 'make' && !(await ask(isRestorePointRecorded));
  openDialog(store, {
    kind: 'progress',
    progress: { phase: pointFirst ? 'restore' : 'tweaks', operation: 'apply', total, currentName: '', items: [] },
  });
  startBatch(store);
  const stop = followProgress(store, 'applying');
  let answer: BatchAnswer;
  try {
    const state = store.get();
    answer = await runBatch(compatible.map((id) => selectItem(state, id)), restorePoint);
  } finally {
    stop();
  }

  if (answer.outcome === 'done') {
    const counts = finishBatch(store, answer.results);
    updateProgress(store, (progress) => ({
      ...progress,
      phase: 'done',
      currentName: '',
      items: finalItems(store.get().tweaks.catalogue, answer.results, progress.items),
      ...counts,
    }));
    return;
  }
  finishBatch(store, []);
  if (answer.outcome === 'nothing') {
    openDialog(store, NO_DIALOG);
    showToast(store, NOTHING_TO_APPLY, 'info');
    return;
  }
  // Stopped: Windows made no restore point. The core has logged it; the user chooses.
  const goOn = await new Promise<boolean>((choose) =>
    openDialog(store, {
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
    await applyBatch(store, ids, 'skip');
    return;
  }
  openDialog(store, NO_DIALOG);
  showToast(store, 'Nothing was applied.', 'info');
}

/** A one-click profile: the optimiser on its tab and the review, or a toast when there is nothing to do. */
export async function runProfile(store: AppStore, profile: ProfileId): Promise<void> {
  const list = selectRules(store.get()).profiles[profile];
  if (list.length === 0) {
    const label = profile === 'minimal' ? 'Minimal' : 'Recommended';
    showToast(store, `${label} profile is already applied for this PC.`, 'info');
    return;
  }
  setScreen(store, 'optimiser');
  setTab(store, profile);
  await review(store, list);
}

/** Re-apply of drifted tweaks: the batch apply without the review, since each was reviewed before. */
export async function reapply(store: AppStore, ids: string[]): Promise<void> {
  if (ids.length === 0) return;
  await applyBatch(store, ids);
}

/** Undoes every applied, undoable tweak of the catalogue. */
export async function undoAll(store: AppStore): Promise<void> {
  const { catalogue, states } = store.get().tweaks;
  const ids = Object.entries(states)
    .filter(([id, state]) => state.status === 'applied' && catalogue[id] && catalogue[id]!.undoable !== false)
    .map(([id]) => id);
  if (ids.length === 0) return;
  openDialog(store, {
    kind: 'progress',
    progress: { phase: 'tweaks', operation: 'undo', total: ids.length, currentName: '', items: [] },
  });
  const stop = followProgress(store, 'undoing');
  try {
    const pairs = await undoTweaksBatch(store, ids);
    const failures = pairs.filter(([, error]) => error !== null).length;
    const successes = pairs.length - failures;
    updateProgress(store, (progress) => ({
      ...progress,
      phase: 'done',
      currentName: '',
      items: finalItems(catalogue, pairs, progress.items),
      applied: successes,
      failed: failures,
    }));
    if (failures > 0) showToast(store, `Undid ${successes} tweaks, ${failures} failed`, 'info');
    else showToast(store, `Undid ${successes} tweaks`, 'success');
  } finally {
    stop();
  }
}
