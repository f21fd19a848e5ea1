import { Minus, Square, X } from 'lucide-preact';
import { windowClose, windowMinimize, windowStartDrag, windowToggleMaximize } from '../../bridge';
import { APP_VERSION } from '../version';
import { Logo } from './Logo';

function report(operation: string) {
  return (error: unknown) => console.error(`[window] ${operation} failed:`, error);
}

// A press on the bar itself or its spacer moves the window, a second press
// toggles maximise. The logo and texts ignore the pointer, so presses on them
// land on the bar; the buttons are not part of the drag region.
function onDragRegionPress(event: MouseEvent) {
  if (event.button !== 0 || !(event.target as HTMLElement).hasAttribute('data-drag-region')) return;
  event.preventDefault();
  if (event.detail >= 2) windowToggleMaximize().catch(report('toggle maximise'));
  else windowStartDrag().catch(report('start drag'));
}

export function TitleBar() {
  return (
    <header class="titlebar" data-drag-region onMouseDown={onDragRegionPress}>
      <span class="titlebar-static">
        <Logo size={20} />
      </span>
      <span class="titlebar-static titlebar-name">Korvane</span>
      <span class="titlebar-static titlebar-version">v{APP_VERSION}</span>
      <div class="titlebar-spacer" data-drag-region />
      <button type="button" class="window-button" title="Minimize" onClick={() => windowMinimize().catch(report('minimise'))}>
        <Minus size={16} />
      </button>
      <button
        type="button"
        class="window-button"
        title="Maximize"
        onClick={() => windowToggleMaximize().catch(report('toggle maximise'))}
      >
        <Square size={13} />
      </button>
      <button
        type="button"
        class="window-button window-button-close"
        title="Close"
        onClick={() => windowClose().catch(report('close'))}
      >
        <X size={16} />
      </button>
    </header>
  );
}
