import { checkDrift, getAppliedTweaks, getStaleTweaks, restoreDeprecatedTweaks, type DriftReport, type TweakDef } from '../bridge';
import { tweakName } from '../catalogue/catalogue';
import type { Catalogue } from '../catalogue/types';
import { appliedState, errorState, idleState, updateExisting } from './states';
import type { TweakStates } from './types';

export interface ScanTarget {
  setStates(change: (states: TweakStates) => TweakStates): void;
  addLog(message: string): void;
  /** The definition a tweak was applied with (its chosen option folded in); the drift check needs it. */
  resolved?(id: string): TweakDef | undefined;
  /** The applied tweaks whose values no longer hold what they set. */
  setDrift?(reports: DriftReport[]): void;
}

/**
 * Reconciles the page with what the core records as applied: marks those
 * tweaks applied, undoes deprecated ones marked for automatic restore, and
 * offers again the ones applied under an older definition, then asks once
 * which of the rest were changed back behind Korvane's back. A failing call
 * ends the scan quietly; whatever was done stays.
 */
export async function runLaunchScan(catalogue: Catalogue, target: ScanTarget): Promise<void> {
  try {
    const applied = await getAppliedTweaks();
    if (applied.length === 0) return;
    target.setStates((states) => updateExisting(states, applied, appliedState));

    const deprecated = applied.filter((id) => catalogue[id]?.deprecated && catalogue[id]?.auto_restore_deprecated);
    if (deprecated.length > 0) {
      const results = await restoreDeprecatedTweaks(deprecated.map((id) => ({ id, def: catalogue[id]! })));
      target.setStates((states) => {
        let next = states;
        for (const { id, error } of results) {
          next = updateExisting(next, [id], (state) => (error === null ? idleState() : errorState(state, error)));
        }
        return next;
      });
      for (const { id, error } of results) {
        const name = tweakName(catalogue, id);
        target.addLog(error === null ? `Deprecated tweak restored to default: ${name}` : `Deprecated restore failed: ${name}`);
      }
    }

    let still = applied.filter((id) => !deprecated.includes(id) && catalogue[id]);
    const versioned = still.filter((id) => (catalogue[id]?.definition_version ?? 0) > 0);
    if (versioned.length > 0) {
      const stale = await getStaleTweaks(
        versioned.map((id) => ({ id, definition_version: catalogue[id]!.definition_version! })),
      );
      target.setStates((states) => updateExisting(states, stale, idleState));
      still = still.filter((id) => !stale.includes(id));
    }

    const checked = still.flatMap((id) => {
      const def = target.resolved?.(id);
      return def ? [{ id, def }] : [];
    });
    if (checked.length > 0 && target.setDrift) {
      const drifted = (await checkDrift(checked)).filter((report) => report.values.length > 0);
      target.setDrift(drifted);
      for (const { id } of drifted) target.addLog(`⚠ Changed back by Windows: ${tweakName(catalogue, id)}`);
    }
  } catch {
    // Silent by design: the store still becomes ready.
  }
}
