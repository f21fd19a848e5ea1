import type { TweakItem } from '../bridge';
import type { CatalogueEntry } from '../catalogue/types';
import type { WarningRecord } from '../tweaks/types';

export type RestoreTone = 'ready' | 'create' | 'admin';

export interface ReviewState {
  ids: string[];
  selectedCount: number;
  adminCount: number;
  rebootCount: number;
  warnings: { id: string; name: string; warning: WarningRecord }[];
  restoreStatus: string;
  restoreTone: RestoreTone;
  /** What "What will change" previews, in `ids` order: each tweak and option, with the name shown. */
  preview: (TweakItem & { name: string })[];
}

export type ProgressPhase = 'restore' | 'tweaks' | 'done';

export interface ProgressItem {
  /** The tweak's id, or the Explorer restart's pseudo id. */
  id?: string;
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
  /**
   * Phase "restore" only: the core stopped the batch because Windows made no restore point;
   * `reason` when it is known. The page waits for the user to go on or stop.
   */
  restoreMissing?: { reason: string | null };
}

/** At most one dialog is open; each kind carries its own state. */
export type DialogState =
  | { kind: 'none' }
  | { kind: 'review'; review: ReviewState; onApply(ids: string[]): void }
  /** `onRestoreChoice` answers the question of `progress.restoreMissing`: true goes on. */
  | { kind: 'progress'; progress: ProgressState; onRestoreChoice?(goOn: boolean): void }
  /** The unchanged catalogue entry, without the chosen option. */
  | { kind: 'details'; entry: CatalogueEntry }
  /** "Enable Anyway" runs `onConfirm` and closes the dialog. */
  | { kind: 'warning'; name: string; description: string; text: string; onConfirm(): void };

export const NO_DIALOG: DialogState = { kind: 'none' };
