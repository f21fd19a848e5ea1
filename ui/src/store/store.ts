// The page's one store: plain state in slices, changed only through `update`, read by components
// through selectors (use-store.ts). Created without rendering, so tests and the launch drive it
// with the bridge alone.
import type { DriftValue, FreeRamResult, GameStarted, SystemInfo } from '../bridge';
import { withoutHidden } from '../catalogue/catalogue';
import type { Catalogue } from '../catalogue/types';
import { readChosenOptions } from '../tweaks/resolve';
import { initialStates, readSelections } from '../tweaks/states';
import type { TweakStates } from '../tweaks/types';
import { NO_DIALOG, type DialogState } from './dialog-state';

export type ScreenId = 'dashboard' | 'optimiser' | 'startup' | 'recovery' | 'settings';
export const START_SCREEN: ScreenId = 'dashboard';

export type ToastType = 'success' | 'error' | 'info';

export interface Toast {
  id: number;
  msg: string;
  type: ToastType;
}

export interface UiSlice {
  screen: ScreenId;
  /** The optimiser's tab and search; they survive a visit to another screen. */
  tab: string;
  search: string;
  dialog: DialogState;
  toasts: Toast[];
}

export interface TweaksSlice {
  /** The core's catalogue, hidden entries dropped; empty until the launch has read it. */
  catalogue: Catalogue;
  states: TweakStates;
  /** Tweak id to the id of the option the user chose (or the core recorded it applied with). */
  options: Record<string, string>;
  /** Applied tweak id to its values that were changed back behind Korvane's back (found at launch). */
  drift: Record<string, DriftValue[]>;
  /** The core's activity log, newest first; the page writes no line of it. */
  log: string[];
  /** True once the launch's read of the catalogue has ended, whichever way. */
  catalogueLoaded: boolean;
  /** True once the launch scan has ended, whichever way. */
  ready: boolean;
  /** True while a batch runs. */
  applying: boolean;
}

export interface MachineSlice {
  /** Absent until it arrives, and for the life of the page when the request failed. */
  systemInfo: SystemInfo | null;
  systemInfoDone: boolean;
  isLaptop: boolean;
  laptopDone: boolean;
}

export interface ServiceSlice {
  /** Tweak id to the number of users who applied it. */
  userCounts: Record<string, number>;
  /** Its member names are the games the game monitor watches for. */
  games: Record<string, unknown>;
}

export interface UpdaterSlice {
  /** The found update's version, or empty. */
  version: string;
  checked: boolean;
  installing: boolean;
  /** An update is known but not being installed: its install failed. */
  ready: boolean;
}

export interface BoostSlice {
  autoBoost: boolean;
  activeGame: GameStarted | null;
  boosting: boolean;
  message: string;
  lastResult: FreeRamResult | null;
}

export interface AppState {
  ui: UiSlice;
  tweaks: TweaksSlice;
  machine: MachineSlice;
  service: ServiceSlice;
  updater: UpdaterSlice;
  boost: BoostSlice;
}

/** What actions keep between calls that no component shows. */
export interface StoreInternals {
  /** Counts the core's "activity-log" events: a read answered after one of them is older than it. */
  logChanges: number;
  /** The saved queue, read once: the catalogue arrives later and takes its queue from it. */
  selections: Record<string, boolean>;
  lastToastId: number;
  timers: Set<ReturnType<typeof setTimeout>>;
  trimsRunning: number;
  updateHandle: unknown;
  updateStarted: boolean;
  updateBusy: boolean;
  pinged: boolean;
}

type SliceChange<S> = Partial<S> | ((slice: S) => Partial<S>);

export interface AppStore {
  get(): AppState;
  /** Changes one slice; listeners hear of it only when something changed. */
  update<K extends keyof AppState>(slice: K, change: SliceChange<AppState[K]>): void;
  subscribe(listener: () => void): () => void;
  readonly storage: Storage;
  readonly internals: StoreInternals;
}

export interface StoreOptions {
  storage?: Storage;
  /** Stands in for the core's catalogue where a test has no launch. */
  catalogue?: Catalogue;
  /** Slices (or parts of them) a test starts from. */
  initial?: { [K in keyof AppState]?: Partial<AppState[K]> };
}

export function initialState(storage: Storage, selections: Record<string, boolean>, catalogue: Catalogue): AppState {
  const tweaks = withoutHidden(catalogue);
  return {
    ui: { screen: START_SCREEN, tab: 'recommended', search: '', dialog: NO_DIALOG, toasts: [] },
    tweaks: {
      catalogue: tweaks,
      states: initialStates(tweaks, selections),
      options: readChosenOptions(storage),
      drift: {},
      log: [],
      catalogueLoaded: false,
      ready: false,
      applying: false,
    },
    machine: { systemInfo: null, systemInfoDone: false, isLaptop: false, laptopDone: false },
    service: { userCounts: {}, games: {} },
    updater: { version: '', checked: false, installing: false, ready: false },
    boost: { autoBoost: false, activeGame: null, boosting: false, message: '', lastResult: null },
  };
}

export function createAppStore(options: StoreOptions = {}): AppStore {
  const storage = options.storage ?? localStorage;
  const selections = readSelections(storage);
  let state = initialState(storage, selections, options.catalogue ?? {});
  for (const [key, part] of Object.entries(options.initial ?? {})) {
    const slice = key as keyof AppState;
    state = { ...state, [slice]: { ...state[slice], ...part } };
  }
  const listeners = new Set<() => void>();

  return {
    get: () => state,
    update(slice, change) {
      const current = state[slice];
      const part = typeof change === 'function' ? change(current) : change;
      const keys = Object.keys(part) as (keyof typeof current)[];
      if (keys.every((key) => Object.is(part[key], current[key]))) return;
      state = { ...state, [slice]: { ...current, ...part } };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    storage,
    internals: {
      logChanges: 0,
      selections,
      lastToastId: 0,
      timers: new Set(),
      trimsRunning: 0,
      updateHandle: null,
      updateStarted: false,
      updateBusy: false,
      pinged: false,
    },
  };
}
