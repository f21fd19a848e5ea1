import { useCallback, useRef, useState } from 'preact/hooks';
import { appQuit, updateCheck, updateInstall, type UpdateInfo } from '../../bridge';
import type { ShowToast } from '../toasts/use-toasts';

export interface UpdateState {
  /** The found update's version, or empty. */
  version: string;
  checked: boolean;
  installing: boolean;
  /** An update is known but not being installed: its install failed. */
  ready: boolean;
}

export interface Updater extends UpdateState {
  /** The launch check and install; runs at most once per page. */
  autoUpdate(): Promise<void>;
  /** Installs the update the launch check found; there is no second check. */
  install(): Promise<void>;
}

const INITIAL: UpdateState = { version: '', checked: false, installing: false, ready: false };

export function useUpdater(showToast: ShowToast): Updater {
  const [state, setState] = useState(INITIAL);
  const handle = useRef<UpdateInfo | null>(null);
  const started = useRef(false);
  const busy = useRef(false);

  const autoUpdate = useCallback(async () => {
    if (started.current) return;
    started.current = true;
    try {
      const found = await updateCheck();
      if (!found?.available) {
        setState((s) => ({ ...s, checked: true }));
        return;
      }
      handle.current = found;
      busy.current = true;
      setState((s) => ({ ...s, version: found.version ?? '', ready: false, installing: true }));
      await updateInstall();
      // The installer has started the new version; this one only leaves. The check-finished
      // flag stays clear, so the overlay stays up until the page goes.
      await appQuit();
    } catch (error) {
      console.error('[updater] auto update failed:', error);
      busy.current = false;
      const known = handle.current !== null;
      setState((s) => ({ ...s, installing: false, checked: true, ready: known ? true : s.ready }));
      if (known) showToast('Auto-update failed. You can update manually.', 'error', 6000);
    }
  }, [showToast]);

  const install = useCallback(async () => {
    if (!handle.current || busy.current) return;
    busy.current = true;
    setState((s) => ({ ...s, installing: true, ready: false }));
    try {
      await updateInstall();
      await appQuit();
    } catch (error) {
      console.error('[updater] install failed:', error);
      busy.current = false;
      setState((s) => ({ ...s, installing: false, ready: true, checked: true }));
      showToast('Update failed. Please try again.', 'error', 5000);
    }
  }, [showToast]);

  return { ...state, autoUpdate, install };
}
