import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText, getRestorePoints, runSystemRestore, type RestorePoint } from '../../bridge';
import { newestFirst } from './recovery-lists';

export interface RestoreDialogState {
  points: RestorePoint[];
  loading: boolean;
  error: string | null;
  selected: number | null;
  confirming: boolean;
  restarting: boolean;
  select(sequenceNumber: number): void;
  confirm(): void;
  restore(): Promise<void>;
}

// Lives as long as the dialog is open, so every opening lists afresh with nothing selected.
export function useRestoreDialog(): RestoreDialogState {
  const [points, setPoints] = useState<RestorePoint[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [selected, setSelected] = useState<number | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [restarting, setRestarting] = useState(false);
  // A listing or restore that answers after the dialog closed has nobody to tell.
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    getRestorePoints()
      .then((list) => open.current && setPoints(newestFirst(Array.isArray(list) ? list : [])))
      .catch((reason: unknown) => open.current && setError(errorText(reason)))
      .finally(() => open.current && setLoading(false));
    return () => {
      open.current = false;
    };
  }, []);

  return {
    points,
    loading,
    error,
    selected,
    confirming,
    restarting,
    select(sequenceNumber) {
      if (restarting) return;
      setSelected(sequenceNumber);
      setConfirming(false);
    },
    confirm() {
      if (selected !== null) setConfirming(true);
    },
    async restore() {
      if (selected === null || restarting) return;
      setError(null);
      setRestarting(true);
      try {
        // On success Windows restarts and the page goes with it; the dialog stays "Restarting…".
        await runSystemRestore(selected);
      } catch (reason) {
        if (!open.current) return;
        setError(errorText(reason));
        setRestarting(false);
        setConfirming(false);
      }
    },
  };
}
