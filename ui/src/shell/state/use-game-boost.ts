import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import {
  errorText,
  freeSystemRam,
  onGameStarted,
  onGameStopped,
  startGameMonitor,
  stopGameMonitor,
  type FreeRamResult,
  type GameStarted,
} from '../../bridge';
import type { ShowToast } from '../toasts/use-toasts';

export interface GameBoost {
  autoBoost: boolean;
  activeGame: GameStarted | null;
  boosting: boolean;
  message: string;
  lastResult: FreeRamResult | null;
  runBoost(label: string): Promise<void>;
  setAutoBoost(on: boolean): void;
  /** Launch: the monitor off (Auto Boost starts off) and the event subscriptions. */
  start(): () => void;
}

export function boostMessage(label: string, result: FreeRamResult): string {
  return `${label}: freed ${Math.round(result.freed_gb * 1024)} MB from ${result.processes_trimmed} processes`;
}

export function useGameBoost(showToast: ShowToast, games: Record<string, unknown>): GameBoost {
  const [autoBoost, setAutoBoostState] = useState(false);
  const [activeGame, setActiveGame] = useState<GameStarted | null>(null);
  const [boosting, setBoosting] = useState(false);
  const [message, setMessage] = useState('');
  const [lastResult, setLastResult] = useState<FreeRamResult | null>(null);

  // A game can start while a trim runs, and both trims run: boosting lasts until the last ends.
  const trimsRunning = useRef(0);
  const runBoost = useCallback(
    async (label: string) => {
      trimsRunning.current += 1;
      setBoosting(true);
      try {
        const result = await freeSystemRam();
        setLastResult(result);
        setMessage(boostMessage(label, result));
      } catch (error) {
        setMessage('');
        showToast(`Game Boost failed: ${errorText(error)}`, 'error', 4500);
      } finally {
        trimsRunning.current -= 1;
        setBoosting(trimsRunning.current > 0);
      }
    },
    [showToast],
  );
  const runBoostRef = useRef(runBoost);
  runBoostRef.current = runBoost;

  const stopMonitor = useCallback(() => {
    stopGameMonitor().catch(() => {});
    setActiveGame(null);
  }, []);

  const setAutoBoost = useCallback(
    (on: boolean) => {
      setAutoBoostState(on);
      if (!on) stopMonitor();
    },
    [stopMonitor],
  );

  // Watch whenever Auto Boost is on and there is something to watch for; the
  // key changes only when the list's contents do.
  const gameKey = JSON.stringify(Object.keys(games));
  useEffect(() => {
    const names = JSON.parse(gameKey) as string[];
    if (autoBoost && names.length > 0) startGameMonitor(names).catch(() => {});
  }, [autoBoost, gameKey]);

  const start = useCallback(() => {
    stopMonitor();
    const stopStarted = onGameStarted((game) => {
      setActiveGame(game);
      void runBoostRef.current(`Game Boost active: ${game.name}`);
    });
    const stopStopped = onGameStopped(() => setActiveGame(null));
    return () => {
      stopStarted();
      stopStopped();
    };
  }, [stopMonitor]);

  return { autoBoost, activeGame, boosting, message, lastResult, runBoost, setAutoBoost, start };
}
