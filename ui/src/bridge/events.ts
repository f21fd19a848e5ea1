// Typed subscriptions to the events the core pushes.
import { listen } from './client';
import type { ActivityLogEvent, GameStarted, RestorePointEvent, TweakProgress } from './types';

export const EVENTS = {
  tweakProgress: 'tweak-progress',
  restorePoint: 'restore-point',
  activityLog: 'activity-log',
  gameStarted: 'game-started',
  gameStopped: 'game-stopped',
} as const;

export const onTweakProgress = (callback: (progress: TweakProgress) => void) =>
  listen<TweakProgress>(EVENTS.tweakProgress, callback);
export const onRestorePoint = (callback: (event: RestorePointEvent) => void) =>
  listen<RestorePointEvent>(EVENTS.restorePoint, callback);
/** The whole activity log, newest first, after every change the core made to it. */
export const onActivityLog = (callback: (event: ActivityLogEvent) => void) =>
  listen<ActivityLogEvent>(EVENTS.activityLog, callback);
export const onGameStarted = (callback: (game: GameStarted) => void) =>
  listen<GameStarted>(EVENTS.gameStarted, callback);
export const onGameStopped = (callback: () => void) => listen<null>(EVENTS.gameStopped, () => callback());
