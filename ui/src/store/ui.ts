// The UI slice's actions: which screen and tab, the search, the one open dialog and the toasts.
import type { DialogState, ProgressState } from './dialog-state';
import { NO_DIALOG } from './dialog-state';
import type { AppStore, ScreenId, ToastType } from './store';

export const DEFAULT_TOAST_MS = 3500;

export type ShowToast = (msg: string, type?: ToastType, ms?: number) => void;

export const setScreen = (store: AppStore, screen: ScreenId) => store.update('ui', { screen });
export const setTab = (store: AppStore, tab: string) => store.update('ui', { tab });
export const setSearch = (store: AppStore, search: string) => store.update('ui', { search });
export const openDialog = (store: AppStore, dialog: DialogState) => store.update('ui', { dialog });
export const closeDialog = (store: AppStore) => store.update('ui', { dialog: NO_DIALOG });

/** Changes the open progress dialog; ignored when another dialog has replaced it. */
export function updateProgress(store: AppStore, change: (progress: ProgressState) => ProgressState): void {
  store.update('ui', ({ dialog }) =>
    dialog.kind === 'progress' ? { dialog: { ...dialog, progress: change(dialog.progress) } } : {},
  );
}

export function showToast(store: AppStore, msg: string, type: ToastType = 'success', ms = DEFAULT_TOAST_MS): void {
  const { internals } = store;
  const id = ++internals.lastToastId;
  store.update('ui', ({ toasts }) => ({ toasts: [...toasts, { id, msg, type }] }));
  // Removal by id, so toasts raised close together never remove one another.
  const timer = setTimeout(() => {
    internals.timers.delete(timer);
    store.update('ui', ({ toasts }) => ({ toasts: toasts.filter((toast) => toast.id !== id) }));
  }, ms);
  internals.timers.add(timer);
}

/** `showToast` bound to a store, for code that takes a plain function. */
export const toaster = (store: AppStore): ShowToast => (msg, type, ms) => showToast(store, msg, type, ms);
