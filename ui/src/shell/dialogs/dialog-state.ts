import type { WarningRecord } from '../../tweaks/types';

export type RestoreTone = 'ready' | 'create' | 'admin';

export interface ReviewState {
  ids: string[];
  selectedCount: number;
  adminCount: number;
  rebootCount: number;
  warnings: { id: string; name: string; warning: WarningRecord }[];
  restoreStatus: string;
  restoreTone: RestoreTone;
}

export type ProgressPhase = 'restore' | 'tweaks' | 'done';

export interface ProgressItem {
  name: string;
  status: string;
  error: string | null;
}

export interface ProgressState {
  phase: ProgressPhase;
  operation?: 'apply' | 'undo';
  total: number;
  applied?: number;
  failed?: number;
  currentName: string;
  items: ProgressItem[];
}

/** At most one dialog is open; each kind carries its own state. */
export type DialogState =
  | { kind: 'none' }
  | { kind: 'review'; review: ReviewState; onApply(ids: string[]): void }
  | { kind: 'progress'; progress: ProgressState };

export const NO_DIALOG: DialogState = { kind: 'none' };
