import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import type { Catalogue } from '../catalogue/types';
import { useActivityLog, type ActivityLog } from './activity-log';
import { runLaunchScan } from './launch-scan';
import { initialStates, readSelections, SELECTIONS_KEY, selectionsOf } from './states';
import type { TweakStates } from './types';

const SELECTIONS_SAVE_DELAY_MS = 500;

export interface TweakStore extends ActivityLog {
  tweaks: Catalogue;
  states: TweakStates;
  setStates(change: TweakStates | ((states: TweakStates) => TweakStates)): void;
  /** True once the launch scan has ended, whichever way. */
  ready: boolean;
  /** The launch scan; call once per page load. */
  scan(): Promise<void>;
}

export function useTweakStore(tweaks: Catalogue, storage: Storage = localStorage): TweakStore {
  const [states, setStates] = useState<TweakStates>(() => initialStates(tweaks, readSelections(storage)));
  const [ready, setReady] = useState(false);
  const activity = useActivityLog();
  const latest = useRef({ tweaks, addLog: activity.addLog });
  latest.current = { tweaks, addLog: activity.addLog };

  const scan = useCallback(async () => {
    await runLaunchScan(latest.current.tweaks, {
      setStates,
      addLog: (message) => latest.current.addLog(message),
    });
    setReady(true);
  }, []);

  // A burst of queue changes is written once, half a second after the last.
  useEffect(() => {
    if (Object.keys(states).length === 0) return;
    const timer = setTimeout(() => {
      storage.setItem(SELECTIONS_KEY, JSON.stringify(selectionsOf(states)));
    }, SELECTIONS_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [states, storage]);

  return { ...activity, tweaks, states, setStates, ready, scan };
}
