import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { sendTelemetryPing } from '../../bridge';
import { appliedIds } from '../../tweaks/states';
import type { TweakStore } from '../../tweaks/store';
import { installInputSuppression } from '../input-suppression';
import type { GameBoost } from '../state/use-game-boost';
import type { Machine } from '../state/use-machine';
import type { ServiceData } from '../state/use-service-data';
import type { Updater } from '../state/use-updater';
import type { LaunchFlags } from './overlay-text';

export interface LaunchParts {
  store: TweakStore;
  updater: Updater;
  machine: Machine;
  service: ServiceData;
  boost: GameBoost;
}

/**
 * Starts the launch tasks at once, in order, and reports how far they got.
 * Each task sets its finished flag on failure as on success, so a failing
 * core request never keeps the overlay up.
 */
export function useLaunch(parts: LaunchParts, win: Window = window): LaunchFlags {
  const latest = useRef(parts);
  latest.current = parts;
  const [pingDone, setPingDone] = useState(false);

  // A layout effect, so that the requests leave as soon as the first render is committed instead
  // of after the browser has laid out and painted it: the core answers while the page paints.
  useLayoutEffect(() => {
    const { store, updater, machine, service, boost } = latest.current;
    // The scan and the refresh wait for the core's catalogue, so that the scan reads it and a
    // slow read cannot replace a newer refresh.
    const catalogueIn = store.loadCatalogue();
    void store.loadLog();
    void catalogueIn.then(() => store.refreshCatalogue());
    void catalogueIn.then(() => store.scan());
    void updater.autoUpdate();
    void machine.checkLaptop();
    const stopSuppression = installInputSuppression(win);
    void machine.loadSystemInfo();
    service.load();
    const stopBoost = boost.start();
    return () => {
      stopSuppression();
      stopBoost();
    };
  }, [win]);

  // The launch usage ping waits for the scan, so that it reports what is applied. A layout effect
  // too: the overlay waits for it, so it leaves before the frame is painted.
  const pinged = useRef(false);
  const { ready, states } = parts.store;
  useLayoutEffect(() => {
    if (!ready || pinged.current) return;
    pinged.current = true;
    sendTelemetryPing(appliedIds(states))
      .catch(() => {})
      .finally(() => setPingDone(true));
  }, [ready, states]);

  return {
    updateInstalling: parts.updater.installing,
    updateVersion: parts.updater.version,
    updateChecked: parts.updater.checked,
    catalogueLoaded: parts.store.catalogueLoaded,
    storeReady: ready,
    systemInfoDone: parts.machine.systemInfoDone,
    laptopDone: parts.machine.laptopDone,
    pingDone,
  };
}
