import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

export type ToastType = 'success' | 'error' | 'info';

export interface Toast {
  id: number;
  msg: string;
  type: ToastType;
}

export type ShowToast = (msg: string, type?: ToastType, ms?: number) => void;

export const DEFAULT_TOAST_MS = 3500;

export function useToasts(): { toasts: Toast[]; showToast: ShowToast } {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const lastId = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const showToast = useCallback<ShowToast>((msg, type = 'success', ms = DEFAULT_TOAST_MS) => {
    const id = ++lastId.current;
    setToasts((list) => [...list, { id, msg, type }]);
    // Removal by id, so toasts raised close together never remove one another.
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToasts((list) => list.filter((toast) => toast.id !== id));
    }, ms);
    timers.current.add(timer);
  }, []);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  return { toasts, showToast };
}
