import { checkDrift, getAppliedTweaks, getStaleTweaks, restoreDeprecatedTweaks, type DriftReport } from '../bridge';
import type { Catalogue } from '../catalogue/types';
import { appliedState, errorState, idleState, updateExisting } from './states';
import type { TweakStates } from './types';

export interface ScanTarget {
  setStates(change: (states: TweakStates) => TweakStates): void;
  /** The option a tweak was applied with, for an entry with options; the drift check compares against it. */
  optionOf(id: string): string | undefined;
  /** The applied tweaks whose values no longer hold what they set. */
  setDrift?(reports: DriftReport[]): void;
}

/**
 * Reconciles the page with what the core records as applied: marks those tweaks applied, has
 * the core undo deprecated ones marked for automatic restore, offers again the ones applied
 * under an older definition, then asks once which of the rest were changed back behind
 * Korvane's back. The core writes the log lines. A failing call ends the scan quietly; whatever
 * was done stays.
 */
export async function runLaunchScan(catalogue: Catalogue, target: ScanTarget): Promise<void> {
  try {
    const applied = await getAppliedTweaks();
    if (applied.length === 0) return;
    target.setStates((states) => updateExisting(states, applied, appliedState));

    // The core finds the deprecated ones itself; asked only when the catalogue says there are some.
    const deprecated = new Set(applied.filter((id) => catalogue[id]?.deprecated && catalogue[id]?.auto_restore_deprecated));
    if (deprecated.size > 0) {
      const results = await restoreDeprecatedTweaks();
      for (const { id } of results) deprecated.add(id);
      target.setStates((states) => {
        let next = states;
        for (const { id, error } of results) {
          next = updateExisting(next, [id], (state) => (error === null ? idleState() : errorState(state, error)));
        }
        return next;
      });
    }

    let still = applied.filter((id) => !deprecated.has(id) && catalogue[id]);
    // Only an entry with a definition version can have been applied under an older one.
    const versioned = still.filter((id) => (catalogue[id]?.definition_version ?? 0) > 0);
    if (versioned.length > 0) {
      const stale = await getStaleTweaks(versioned);
      target.setStates((states) => updateExisting(states, stale, idleState));
      still = still.filter((id) => !stale.includes(id));
    }

    if (still.length > 0 && target.setDrift) {
      const items = still.map((id) => {
        const option = target.optionOf(id);
        return option === undefined ? { id } : { id, option };
      });
      target.setDrift((await checkDrift(items, true)).filter((report) => report.values.length > 0));
    }
  } catch {
    // Silent by design: the store still becomes ready.
  }
}
