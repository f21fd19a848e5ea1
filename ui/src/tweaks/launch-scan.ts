import { getAppliedTweaks, getStaleTweaks, restoreDeprecatedTweaks } from '../bridge';
import { tweakName } from '../catalogue/catalogue';
import type { Catalogue } from '../catalogue/types';
import { appliedState, errorState, idleState, updateExisting } from './states';
import type { TweakStates } from './types';

export interface ScanTarget {
  setStates(change: (states: TweakStates) => TweakStates): void;
  addLog(message: string): void;
}

/**
 * Reconciles the page with what the core records as applied: marks those
 * tweaks applied, undoes deprecated ones marked for automatic restore, and
 * offers again the ones applied under an older definition. A failing call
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

    const versioned = applied.filter((id) => !deprecated.includes(id) && (catalogue[id]?.definition_version ?? 0) > 0);
    if (versioned.length > 0) {
      const stale = await getStaleTweaks(
        versioned.map((id) => ({ id, definition_version: catalogue[id]!.definition_version! })),
      );
      target.setStates((states) => updateExisting(states, stale, idleState));
    }
  } catch {
    // Silent by design: the store still becomes ready.
  }
}
