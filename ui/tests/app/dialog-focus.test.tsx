import { fireEvent, render } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { Dialog } from '../../src/app/dialogs/Dialog';

/** A button behind the dialog that had focus when it opened, and the dialog with two buttons. */
function openOver(onBackdrop?: () => void) {
  const behind = document.createElement('button');
  behind.textContent = 'Apply 2 Queued';
  document.body.append(behind);
  behind.focus();
  const view = render(
    <Dialog label="Review" onBackdrop={onBackdrop}>
      <button>Cancel</button>
      <button>Apply Now</button>
    </Dialog>,
  );
  const [cancel, apply] = [...view.container.querySelectorAll('button')] as [HTMLButtonElement, HTMLButtonElement];
  return { behind, view, cancel, apply, panel: view.container.querySelector('[role="dialog"]') as HTMLElement };
}

describe('a modal dialog and the keyboard', () => {
  it('takes focus when it opens, keeps Tab inside, and gives focus back when it closes', () => {
    const { behind, view, cancel, apply, panel } = openOver();
    expect(document.activeElement).toBe(cancel);

    apply.focus();
    fireEvent.keyDown(panel, { key: 'Tab' });
    expect(document.activeElement).toBe(cancel);
    fireEvent.keyDown(panel, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(apply);

    view.unmount();
    expect(document.activeElement).toBe(behind);
    behind.remove();
  });

  it('closes on Escape only where a backdrop press would', () => {
    const onBackdrop = vi.fn();
    const dismissable = openOver(onBackdrop);
    fireEvent.keyDown(dismissable.panel, { key: 'Escape' });
    expect(onBackdrop).toHaveBeenCalledTimes(1);
    dismissable.view.unmount();
    dismissable.behind.remove();

    // A dialog without a backdrop action (a batch in progress) stays, and nothing throws.
    const fixed = openOver();
    fireEvent.keyDown(fixed.panel, { key: 'Escape' });
    expect(fixed.panel.isConnected).toBe(true);
    fixed.view.unmount();
    fixed.behind.remove();
  });
});
