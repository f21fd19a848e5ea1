import { Logo } from '../frame/Logo';
import { overlayLifted, overlayText, type LaunchFlags } from './overlay-text';
import './launch.css';

export function LaunchOverlay({ flags }: { flags: LaunchFlags }) {
  const lifted = overlayLifted(flags);
  const { title, detail } = overlayText(flags);
  return (
    <div
      class={`launch-overlay${lifted ? ' launch-overlay-lifted' : ''}`}
      data-testid="launch-overlay"
      data-state={lifted ? 'lifted' : 'shown'}
      aria-hidden={lifted}
      aria-busy={!lifted}
    >
      <div class="launch-logo">
        <Logo size={64} />
      </div>
      <div class="launch-spinner" />
      <h1 class="launch-title">{title}</h1>
      <p class="launch-detail">{detail}</p>
      <div class="launch-dots">
        <span />
        <span />
        <span />
      </div>
    </div>
  );
}
