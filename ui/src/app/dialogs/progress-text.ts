import type { ProgressState } from '../../store/dialog-state';
import { EXPLORER_RESTART_ID } from '../../store/flows';

/** Why no restore point was made, when Windows did not say. */
export const NO_POINT_UNKNOWN = 'Windows added no restore point to its list.';

export function progressTitle(progress: ProgressState): string {
  switch (progress.phase) {
    case 'restore':
      return 'Preparing your system…';
    case 'tweaks':
      return progress.operation === 'undo' ? 'Undoing optimisations...' : 'Applying optimisations...';
    case 'done':
      return (progress.failed ?? 0) === 0 ? 'All done!' : 'Completed with errors';
  }
}

export function progressStatusLine(progress: ProgressState): string {
  switch (progress.phase) {
    case 'restore':
      return progress.restoreMissing ? 'Windows made no restore point' : 'Creating Windows System Restore Point…';
    case 'tweaks':
      return progress.currentName ? `⟳ ${progress.currentName}` : '';
    case 'done': {
      // Tweaks only: the Explorer restart at the end is a line of its own, not a tweak.
      const done = progress.items.filter((item) => item.status === 'done' && item.id !== EXPLORER_RESTART_ID).length;
      const verb = progress.operation === 'undo' ? ' undone' : ' applied';
      const failed = progress.failed ?? 0;
      return `${done}${verb}${failed > 0 ? `, ${failed} failed` : ''}`;
    }
  }
}

/** Width of the bar's fill in percent; the restore phase shows a sliding stripe instead. */
export function progressPercent(progress: ProgressState): number {
  if (progress.phase === 'done') return 100;
  if (progress.total <= 0) return 0;
  return Math.round((progress.items.length / progress.total) * 100);
}
