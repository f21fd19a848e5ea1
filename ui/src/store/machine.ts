// The machine, service, updater and Game Boost slices' actions.
import {
  appQuit,
  errorText,
  fetchGames,
  fetchTweakStats,
  freeSystemRam,
  getSystemInfo,
  isLaptop as isLaptopCommand,
  onGameStarted,
  onGameStopped,
  startGameMonitor,
  stopGameMonitor,
  updateCheck,
  updateInstall,
  type FreeRamResult,
} from '../bridge';
import type { AppStore } from './store';
import { showToast } from './ui';

export async function loadSystemInfo(store: AppStore): Promise<void> {
  try {
    store.update('machine', { systemInfo: await getSystemInfo() });
  } catch {
    // Screens show their "Scanning" fallbacks.
  } finally {
    store.update('machine', { systemInfoDone: true });
  }
}

export async function checkLaptop(store: AppStore): Promise<void> {
  try {
    store.update('machine', { isLaptop: (await isLaptopCommand()) === true });
  } catch {
    // Not known to be a laptop.
  } finally {
    store.update('machine', { laptopDone: true });
  }
}

function asObject(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function asCounts(value: unknown): Record<string, number> {
  return Object.fromEntries(
    Object.entries(asObject(value)).filter((entry): entry is [string, number] => typeof entry[1] === 'number'),
  );
}

/** The user counts and the game list from the web service; failures leave them empty and show nothing. */
export function loadServiceData(store: AppStore): void {
  fetchTweakStats().then((value) => store.update('service', { userCounts: asCounts(value) }), () => {});
  fetchGames().then((value) => store.update('service', { games: asObject(value) }), () => {});
}

/** The launch check and install; runs at most once per page. */
export async function autoUpdate(store: AppStore): Promise<void> {
  const { internals } = store;
  if (internals.updateStarted) return;
  internals.updateStarted = true;
  try {
    const found = await updateCheck();
    if (!found?.available) {
      store.update('updater', { checked: true });
      return;
    }
    internals.updateHandle = found;
    internals.updateBusy = true;
    store.update('updater', { version: found.version ?? '', ready: false, installing: true });
    await updateInstall();
    // The installer has started the new version; this one only leaves. The check-finished flag
    // stays clear, so the overlay stays up until the page goes.
    await appQuit();
  } catch (error) {
    console.error('[updater] auto update failed:', error);
    internals.updateBusy = false;
    const known = internals.updateHandle !== null;
    store.update('updater', (s) => ({ installing: false, checked: true, ready: known ? true : s.ready }));
    if (known) showToast(store, 'Auto-update failed. You can update manually.', 'error', 6000);
  }
}

/** Installs the update the launch check found; there is no second check. */
export async function installUpdate(store: AppStore): Promise<void> {
  const { internals } = store;
  if (internals.updateHandle === null || internals.updateBusy) return;
  internals.updateBusy = true;
  store.update('updater', { installing: true, ready: false });
  try {
    await updateInstall();
    await appQuit();
  } catch (error) {
    console.error('[updater] install failed:', error);
    internals.updateBusy = false;
    store.update('updater', { installing: false, ready: true, checked: true });
    showToast(store, 'Update failed. Please try again.', 'error', 5000);
  }
}

export function boostMessage(label: string, result: FreeRamResult): string {
  return `${label}: freed ${Math.round(result.freed_gb * 1024)} MB from ${result.processes_trimmed} processes`;
}

/** Trims memory now. A game can start while a trim runs, and both trims run: boosting lasts until the last ends. */
export async function runBoost(store: AppStore, label: string): Promise<void> {
  const { internals } = store;
  internals.trimsRunning += 1;
  store.update('boost', { boosting: true });
  try {
    const result = await freeSystemRam();
    store.update('boost', { lastResult: result, message: boostMessage(label, result) });
  } catch (error) {
    store.update('boost', { message: '' });
    showToast(store, `Game Boost failed: ${errorText(error)}`, 'error', 4500);
  } finally {
    internals.trimsRunning -= 1;
    store.update('boost', { boosting: internals.trimsRunning > 0 });
  }
}

function stopMonitor(store: AppStore): void {
  stopGameMonitor().catch(() => {});
  store.update('boost', { activeGame: null });
}

export function setAutoBoost(store: AppStore, on: boolean): void {
  store.update('boost', { autoBoost: on });
  if (!on) stopMonitor(store);
}

/**
 * Launch: the monitor off (Auto Boost starts off), the event subscriptions, and the monitor
 * started whenever Auto Boost is on and there is something to watch for. Until the returned
 * function is called.
 */
export function startBoost(store: AppStore): () => void {
  stopMonitor(store);
  const stopStarted = onGameStarted((game) => {
    store.update('boost', { activeGame: game });
    void runBoost(store, `Game Boost active: ${game.name}`);
  });
  const stopStopped = onGameStopped(() => store.update('boost', { activeGame: null }));
  // The key changes only when the list's contents do.
  let watched = '';
  const watch = () => {
    const { boost, service } = store.get();
    const names = Object.keys(service.games);
    const key = boost.autoBoost && names.length > 0 ? JSON.stringify(names) : '';
    if (key === watched) return;
    watched = key;
    if (key) startGameMonitor(names).catch(() => {});
  };
  const stopWatching = store.subscribe(watch);
  return () => {
    stopStarted();
    stopStopped();
    stopWatching();
  };
}
