// Typed subscriptions to the events the core pushes.
import { listen } from './client';
import type { GameStarted, TweakProgress } from './types';

export const EVENTS = {
  tweakProgress: 'tweak-progress',
  gameStarted: 'game-started',
  gameStopped: 'game-stopped',
} as const;

export const onTweakProgress = (callback: (progress: TweakProgress) => void) =>
  listen<TweakProgress>(EVENTS.tweakProgress, callback);
export const onGameStarted = (callback: (game: GameStarted) => void) =>
  listen<GameStarted>(EVENTS.gameStarted, callback);
export const onGameStopped = (callback: () => void) => listen<null>(EVENTS.gameStopped, () => callback());
