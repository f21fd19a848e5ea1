import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import './dialogs.css';

interface DialogProps {
  /** Called for a press on the backdrop or Escape; omitted, neither does anything. */
  onBackdrop?: () => void;
  label: string;
  panelClass?: string;
  children: ComponentChildren;
}

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusableIn(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE));
}

/**
 * A modal: focus moves into it when it opens, Tab and Shift+Tab stay inside it, Escape does what
 * a press on the backdrop does, and focus goes back where it was when it closes.
 */
export function Dialog({ onBackdrop, label, panelClass = '', children }: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const own = panel.current;
    if (!own) return undefined;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (focusableIn(own)[0] ?? own).focus();
    return () => {
      if (before && before.isConnected) before.focus();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    const own = panel.current;
    if (!own) return;
    if (event.key === 'Escape') {
      if (onBackdrop) {
        event.preventDefault();
        onBackdrop();
      }
      return;
    }
    if (event.key !== 'Tab') return;
    const stops = focusableIn(own);
    const first = stops[0];
    const last = stops[stops.length - 1];
    if (!first || !last) {
      event.preventDefault();
      return;
    }
    const active = document.activeElement;
    if (event.shiftKey && (active === first || !own.contains(active))) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (active === last || !own.contains(active))) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      class="dialog-backdrop"
      data-testid="dialog-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onBackdrop?.();
      }}
    >
      <div
        ref={panel}
        class={`dialog-panel ${panelClass}`}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        {children}
      </div>
    </div>
  );
}
