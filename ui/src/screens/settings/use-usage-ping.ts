import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { errorText, getUsagePingSetting, setUsagePingSetting } from '../../bridge';
import { showToast } from '../../store/ui';
import { useAppStore } from '../../store/use-store';

export interface UsagePing {
  /** As the core will act on it; null until it answers, and when it cannot. */
  enabled: boolean | null;
  /** A change is waiting for the core. */
  saving: boolean;
  toggle(): Promise<void>;
}

/** The usage ping's switch, read from the core each time the settings screen opens. */
export function useUsagePing(): UsagePing {
  const store = useAppStore();
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [saving, setSaving] = useState(false);
  // A ref as well: two presses may come before the next render.
  const busy = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    getUsagePingSetting().then(
      (answer) => mounted.current && setEnabled(answer?.enabled === true),
      () => {},
    );
    return () => {
      mounted.current = false;
    };
  }, []);

  const toggle = useCallback(async () => {
    if (enabled === null || busy.current) return;
    busy.current = true;
    setSaving(true);
    try {
      const answer = await setUsagePingSetting(!enabled);
      if (mounted.current) setEnabled(answer?.enabled === true);
    } catch (error) {
      // The switch stays where it was; the core says why.
      showToast(store, errorText(error), 'error', 6000);
    } finally {
      busy.current = false;
      if (mounted.current) setSaving(false);
    }
  }, [enabled, store]);

  return { enabled, saving, toggle };
}
