import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import type { DialogState, ProgressState, ReviewState } from '../../src/shell/dialogs/dialog-state';
import { DialogLayer } from '../../src/shell/dialogs/DialogLayer';
import { progressPercent, progressStatusLine, progressTitle } from '../../src/shell/dialogs/progress-text';

const review: ReviewState = {
  ids: ['telemetry', 'location'],
  selectedCount: 2,
  adminCount: 2,
  rebootCount: 0,
  warnings: [],
  restoreStatus: 'A Windows restore point will be created before tweaks apply.',
  restoreTone: 'create',
  preview: [],
};

const progress = (over: Partial<ProgressState> = {}): ProgressState => ({
  phase: 'tweaks',
  operation: 'apply',
  total: 3,
  currentName: '',
  items: [],
  ...over,
});

function open(dialog: DialogState) {
  const onClose = vi.fn();
  render(<DialogLayer dialog={dialog} onClose={onClose} />);
  return onClose;
}

describe('dialog layer', () => {
  it('closes the review dialog on a backdrop press, not on a press inside its panel, and applies nothing', () => {
    const onApply = vi.fn();
    const onClose = open({ kind: 'review', review, onApply });
    fireEvent.click(screen.getByText('Review Before Applying'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('dialog-backdrop'));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onApply).not.toHaveBeenCalled();
  });

  it('"Apply Now" closes the review dialog and hands over its ids', () => {
    const onApply = vi.fn();
    const onClose = open({ kind: 'review', review, onApply });
    fireEvent.click(screen.getByText('Apply Now'));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onApply).toHaveBeenCalledWith(['telemetry', 'location']);
  });

  it('keeps the progress dialog open on a backdrop press; only "Done" closes it', () => {
    const onClose = open({ kind: 'progress', progress: progress({ phase: 'done', applied: 3, failed: 0 }) });
    fireEvent.click(screen.getByTestId('dialog-backdrop'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('Done'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('offers no "Done" while a batch runs', () => {
    open({ kind: 'progress', progress: progress({ currentName: 'Disable Telemetry' }) });
    expect(screen.queryByText('Done')).toBeNull();
    expect(screen.getByText('⟳ Disable Telemetry')).toBeTruthy();
    expect(screen.getByText('0 / 3')).toBeTruthy();
  });
});

describe('progress texts', () => {
  const items = [
    { name: 'A', status: 'done', error: null },
    { name: 'B', status: 'error', error: '[b] registry: Access is denied. (os error 5)' },
    { name: 'Restart Explorer', status: 'done', error: null },
  ];
  it.each<[string, Partial<ProgressState>, string, string, number]>([
    ['restore', { phase: 'restore' }, 'Preparing your system…', 'Creating Windows System Restore Point…', 0],
    ['apply under way', { items: items.slice(0, 1), currentName: 'B' }, 'Applying optimisations...', '⟳ B', 33],
    ['undo under way', { operation: 'undo', items: items.slice(0, 2) }, 'Undoing optimisations...', '', 67],
    ['apply done', { phase: 'done', items: [items[0]!, items[2]!], applied: 2, failed: 0 }, 'All done!', '2 applied', 100],
    ['apply done with a failure', { phase: 'done', items, applied: 2, failed: 1 }, 'Completed with errors', '2 applied, 1 failed', 100],
    ['undo done', { phase: 'done', operation: 'undo', items: items.slice(0, 1), failed: 0 }, 'All done!', '1 undone', 100],
  ])('%s', (_, over, title, status, percent) => {
    const state = progress(over);
    expect([progressTitle(state), progressStatusLine(state), progressPercent(state)]).toEqual([title, status, percent]);
  });
});
