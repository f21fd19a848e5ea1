import { launchScan, type LaunchScan } from '../bridge';
import { appliedState, errorState, idleState, updateExisting } from '../tweaks/states';
import type { TweakStates } from '../tweaks/types';
import type { AppStore } from './store';

/** The states as the core's launch scan leaves them: applied, then deprecated restores, then stale ones offered again. */
export function scannedStates(states: TweakStates, scan: LaunchScan): TweakStates {
  let next = updateExisting(states, scan.applied, appliedState);
  // One restored with values left alone is no longer applied either: only an error keeps it.
  for (const { id, error } of scan.deprecated) {
    next = updateExisting(next, [id], (state) => (error === null ? idleState() : errorState(state, error)));
  }
  return updateExisting(next, scan.stale, idleState);
}

/**
 * Reconciles the page with what the core records, in one request and one change of the store:
 * the applied tweaks (with the options they were applied with), the deprecated ones the core
 * restored, the stale ones, and what was changed back behind Korvane's back. The core writes the
 * log lines. A failing scan changes nothing; the store becomes ready either way.
 */
export async function runLaunchScan(store: AppStore): Promise<void> {
  let scan: LaunchScan | null = null;
  try {
    scan = await launchScan();
  } catch {
    // Silent by design.
  }
  store.update('tweaks', (tweaks) => {
    if (!scan) return { ready: true };
    const known = Object.entries(scan.options ?? {}).filter(([id]) => tweaks.catalogue[id]);
    return {
      ready: true,
      states: scannedStates(tweaks.states, scan),
      options: known.length > 0 ? { ...tweaks.options, ...Object.fromEntries(known) } : tweaks.options,
      drift: Object.fromEntries((scan.drift ?? []).filter(({ values }) => values.length > 0).map(({ id, values }) => [id, values])),
    };
  });
}
