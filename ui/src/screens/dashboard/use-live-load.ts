import { useEffect, useState } from 'preact/hooks';
import { getLiveStats } from '../../bridge';
import { loadSample, withSample, type LoadSample } from './live-load';

export const LIVE_INTERVAL_MS = 1000;

/**
 * The last minute of load, asked for once a second while the component is mounted and the
 * document is shown: nothing is asked while another screen is open or the window is hidden, so
 * the core's samplers can rest. The next request leaves a second after the last answer.
 *
 * The first answer after asking begins (on mount, and again when the window is shown after being
 * hidden) is not kept: that call is what wakes the samplers, and they answer 0 until they have
 * measured, so keeping it would start every line at a reading nobody took.
 */
export function useLiveLoad(doc: Document = document): LoadSample[] {
  const [history, setHistory] = useState<LoadSample[]>([]);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let waiting = false;
    let active = true;
    // Whether the next answer is the one that woke the samplers.
    let waking = true;
    const hidden = () => doc.visibilityState === 'hidden';

    const ask = async () => {
      timer = undefined;
      if (!active || hidden()) return;
      waiting = true;
      try {
        const sample = loadSample(await getLiveStats());
        if (waking) waking = false;
        else if (active) setHistory((current) => withSample(current, sample));
      } catch {
        // A missed second; the next one follows.
      } finally {
        waiting = false;
      }
      if (active && !hidden()) timer = setTimeout(ask, LIVE_INTERVAL_MS);
    };
    const onVisibility = () => {
      if (hidden()) {
        clearTimeout(timer);
        timer = undefined;
      } else if (timer === undefined && !waiting) {
        // The samplers stop after a while without a call: this one may wake them again.
        waking = true;
        void ask();
      }
    };

    void ask();
    doc.addEventListener('visibilitychange', onVisibility);
    return () => {
      active = false;
      clearTimeout(timer);
      doc.removeEventListener('visibilitychange', onVisibility);
    };
  }, [doc]);

  return history;
}
