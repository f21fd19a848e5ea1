import { useEffect, useState } from 'preact/hooks';
import { Logo } from '../frame/Logo';
import { shallowEqual, useStore } from '../../store/use-store';
import { overlayLifted, overlayText, selectLaunchFlags } from './launch-flags';
import './launch.css';

/** The fade of `.launch-overlay-lifted` (launch.css), and a little over. */
const FADE_MS = 450;

export function LaunchOverlay() {
  const flags = useStore(selectLaunchFlags, shallowEqual);
  const lifted = overlayLifted(flags);
  const { title, detail } = overlayText(flags);
  // Once faded out the overlay leaves the layout, so that its endless animations stop: a page
  // painted without the GPU would otherwise repaint them every frame behind the screens.
  const [gone, setGone] = useState(false);
  useEffect(() => {
    if (!lifted) {
      setGone(false);
      return undefined;
    }
    const timer = setTimeout(() => setGone(true), FADE_MS);
    return () => clearTimeout(timer);
  }, [lifted]);
  return (
    <div
      class={`launch-overlay${lifted ? ' launch-overlay-lifted' : ''}${gone ? ' launch-overlay-gone' : ''}`}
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
