import type { ComponentChildren } from 'preact';
import './dialogs.css';

interface DialogProps {
  /** Called for a press on the backdrop; omitted, the backdrop does nothing. */
  onBackdrop?: () => void;
  label: string;
  panelClass?: string;
  children: ComponentChildren;
}

export function Dialog({ onBackdrop, label, panelClass = '', children }: DialogProps) {
  return (
    <div
      class="dialog-backdrop"
      data-testid="dialog-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onBackdrop?.();
      }}
    >
      <div class={`dialog-panel ${panelClass}`} role="dialog" aria-modal="true" aria-label={label}>
        {children}
      </div>
    </div>
  );
}
