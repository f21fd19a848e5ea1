import { useCallback, useState } from 'preact/hooks';
import { fetchGames, fetchTweakStats } from '../../bridge';

export interface ServiceData {
  /** Tweak id to the number of users who applied it. */
  userCounts: Record<string, number>;
  /** Its member names are the games the game monitor watches for. */
  games: Record<string, unknown>;
  load(): void;
}

function asObject(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function asCounts(value: unknown): Record<string, number> {
  return Object.fromEntries(
    Object.entries(asObject(value)).filter((entry): entry is [string, number] => typeof entry[1] === 'number'),
  );
}

export function useServiceData(): ServiceData {
  const [userCounts, setUserCounts] = useState<Record<string, number>>({});
  const [games, setGames] = useState<Record<string, unknown>>({});

  // Failures leave the data empty and show nothing.
  const load = useCallback(() => {
    fetchTweakStats().then((value) => setUserCounts(asCounts(value)), () => {});
    fetchGames().then((value) => setGames(asObject(value)), () => {});
  }, []);

  return { userCounts, games, load };
}
