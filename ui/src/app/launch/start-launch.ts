import { sendTelemetryPing } from '../../bridge';
import { runLaunchScan } from '../../store/launch-scan';
import { autoUpdate, checkLaptop, loadServiceData, loadSystemInfo, startBoost } from '../../store/machine';
import type { AppStore } from '../../store/store';
import {
  followActivityLog,
  keepQueueCompatible,
  loadCatalogue,
  loadLog,
  refreshCatalogue,
  saveQueueChanges,
} from '../../store/tweaks';
import { appliedIds } from '../../tweaks/states';
import { installInputSuppression } from '../input-suppression';

/** Once the scan is done, so that it reports what is applied; nothing waits for it. */
function pingWhenReady(store: AppStore): () => void {
  const check = () => {
    const { tweaks } = store.get();
    if (!tweaks.ready || store.internals.pinged) return;
    store.internals.pinged = true;
    stop();
    sendTelemetryPing(appliedIds(tweaks.states)).catch(() => {});
  };
  const stop = store.subscribe(check);
  check();
  return stop;
}

/**
 * Starts the launch tasks at once, in order; each sets its finished flag on failure as on
 * success, so a failing core request never keeps the overlay up. The returned function ends
 * what keeps running (subscriptions, watchers).
 */
export function startLaunch(store: AppStore, win: Window = window): () => void {
  // Subscribed before the first read of the log leaves, so no change is missed.
  const stops = [followActivityLog(store), saveQueueChanges(store), keepQueueCompatible(store)];
  // The scan and the refresh wait for the core's catalogue, so that the scan reads it and a slow
  // read cannot replace a newer refresh.
  const catalogueIn = loadCatalogue(store);
  void loadLog(store);
  void catalogueIn.then(() => refreshCatalogue(store));
  void catalogueIn.then(() => runLaunchScan(store));
  void autoUpdate(store);
  void checkLaptop(store);
  stops.push(installInputSuppression(win));
  void loadSystemInfo(store);
  loadServiceData(store);
  stops.push(startBoost(store));
  stops.push(pingWhenReady(store));
  return () => stops.forEach((stop) => stop());
}
