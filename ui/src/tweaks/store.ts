import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { withoutHidden } from '../catalogue/catalogue';
import { loadCachedCatalogue, refreshCatalogue } from '../catalogue/refresh';
import type { Catalogue } from '../catalogue/types';
import { useActivityLog, type ActivityLog } from './activity-log';
import { runLaunchScan } from './launch-scan';
import { idleState, initialStates, readSelections, SELECTIONS_KEY, selectionsOf, withStatesFor } from './states';
import type { TweakStates } from './types';

const SELECTIONS_SAVE_DELAY_MS = 500;

export interface TweakStore extends ActivityLog {
  /** The catalogue in use, hidden entries dropped. */
  tweaks: Catalogue;
  states: TweakStates;
  setStates(change: TweakStates | ((states: TweakStates) => TweakStates)): void;
  /** True once the launch scan has ended, whichever way. */
  ready: boolean;
  /** The launch scan; call once per page load, once the launch catalogue is settled. */
  scan(): Promise<void>;
  /** At launch: takes the cached catalogue in place of the built-in one when it still verifies. */
  loadCachedCatalogue(): Promise<void>;
  /** Once per page load: takes the service's verified catalogue; failures change nothing. */
  refreshCatalogue(): Promise<void>;
}

export function useTweakStore(builtIn: Catalogue, storage: Storage = localStorage): TweakStore {
  // Read once: a catalogue adopted later at launch takes its queue from what was saved then.
  const selections = useRef<Record<string, boolean> | null>(null);
  selections.current ??= readSelections(storage);
  const [tweaks, setTweaks] = useState(() => withoutHidden(builtIn));
  const [states, setStates] = useState<TweakStates>(() => initialStates(tweaks, selections.current!));
  const [ready, setReady] = useState(false);
  const activity = useActivityLog();
  // The scan runs on the catalogue in use when it starts, which may not have rendered yet.
  const inUse = useRef(tweaks);
  const addLog = useRef(activity.addLog);
  addLog.current = activity.addLog;

  /** Makes `next` the catalogue in use; ids new to the page get their state from `fresh`. */
  const adopt = useCallback((next: Catalogue, fresh: (id: string) => TweakStates[string]) => {
    const catalogue = withoutHidden(next);
    inUse.current = catalogue;
    setTweaks(catalogue);
    // Ids the new catalogue lacks keep their states; they only drop out of the lists.
    setStates((current) => withStatesFor(current, Object.keys(catalogue), fresh));
  }, []);

  const scan = useCallback(async () => {
    await runLaunchScan(inUse.current, {
      setStates,
      addLog: (message) => addLog.current(message),
    });
    setReady(true);
  }, []);

  const loadCached = useCallback(async () => {
    const cached = await loadCachedCatalogue(storage);
    if (cached) adopt(cached, (id) => ({ ...idleState(), enabled: selections.current![id] === true }));
  }, [adopt, storage]);

  const refresh = useCallback(async () => {
    const fresh = await refreshCatalogue(storage);
    if (fresh) adopt(fresh, idleState);
  }, [adopt, storage]);

  // A burst of queue changes is written once, half a second after the last.
  useEffect(() => {
    if (Object.keys(states).length === 0) return;
    const timer = setTimeout(() => {
      storage.setItem(SELECTIONS_KEY, JSON.stringify(selectionsOf(states)));
    }, SELECTIONS_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [states, storage]);

  return {
    ...activity,
    tweaks,
    states,
    setStates,
    ready,
    scan,
    loadCachedCatalogue: loadCached,
    refreshCatalogue: refresh,
  };
}
