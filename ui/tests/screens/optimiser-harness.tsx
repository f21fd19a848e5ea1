// Renders the optimiser with the real store, rules and dialog layer over a small catalogue, and
// a simulated core behind the mock bridge.
import type { SystemInfo } from '../../src/bridge/types';
import type { Catalogue, CatalogueEntry } from '../../src/catalogue/types';
import { DialogLayer } from '../../src/app/dialogs/DialogLayer';
import { OptimiserScreen } from '../../src/screens/optimiser/OptimiserScreen';
import type { DialogState } from '../../src/store/dialog-state';
import { NO_DIALOG } from '../../src/store/dialog-state';
import type { AppStore, UpdaterSlice } from '../../src/store/store';
import type { TweakStates } from '../../src/tweaks/types';
import { renderWithStore, testStore } from '../support/app-store';
import type { MockHandler, MockTransport } from '../../src/bridge/transports/mock';
import { installMockBridge } from '../support/mock-bridge';
import { applied, entry as baseEntry, info, queued } from '../tweaks/rules/fixtures';

export function entry(name: string, overrides: Partial<CatalogueEntry> = {}): CatalogueEntry {
  return baseEntry({ name, description: `${name} does a thing.`, ...overrides });
}

export { applied, queued };

/** A desktop without any rig exclusions: Windows 11, NVIDIA, plenty of memory. */
export const DESKTOP: SystemInfo = info();

export interface ScreenSetup {
  catalogue: Catalogue;
  states?: TweakStates;
  systemInfo?: SystemInfo | null;
  laptop?: boolean;
  tab?: string;
  search?: string;
  userCounts?: Record<string, number>;
  applying?: boolean;
  /** Whether the launch scan has ended; it has unless told otherwise. */
  ready?: boolean;
  progressOpen?: boolean;
  updater?: Partial<UpdaterSlice>;
  /** The test's own answers of the core. */
  handlers?: Record<string, MockHandler>;
}

export interface Rendered {
  store: AppStore;
  mock: MockTransport;
  states(): TweakStates;
  options(): Record<string, string>;
  dialog(): DialogState;
}

const PROGRESS: DialogState = { kind: 'progress', progress: { phase: 'tweaks', total: 1, currentName: '', items: [] } };

export function renderOptimiser(setup: ScreenSetup): Rendered {
  const mock = installMockBridge(
    { update_install: () => null, app_quit: () => null, ...setup.handlers },
    { catalogue: setup.catalogue },
  );
  const store = testStore({
    catalogue: setup.catalogue,
    states: setup.states,
    initial: {
      ui: { tab: setup.tab ?? 'performance', search: setup.search ?? '', dialog: setup.progressOpen ? PROGRESS : NO_DIALOG },
      tweaks: { applying: setup.applying ?? false, ready: setup.ready ?? true },
      machine: { systemInfo: setup.systemInfo === undefined ? DESKTOP : setup.systemInfo, isLaptop: setup.laptop ?? false },
      service: { userCounts: setup.userCounts ?? {} },
      updater: { checked: true, ...setup.updater },
    },
  });
  // The update the launch check found, for the manual install.
  if (setup.updater?.version) store.internals.updateHandle = { available: true, version: setup.updater.version };
  renderWithStore(
    store,
    <>
      <OptimiserScreen />
      <DialogLayer />
    </>,
  );
  return {
    store,
    mock,
    states: () => store.get().tweaks.states,
    options: () => store.get().tweaks.options,
    dialog: () => store.get().ui.dialog,
  };
}

/** The card of a tweak, found by its id. */
export function card(id: string): HTMLElement {
  const found = document.querySelector<HTMLElement>(`[data-testid="tweak-card"][data-id="${id}"]`);
  if (!found) throw new Error(`no card for ${id}`);
  return found;
}

export const shownIds = () =>
  [...document.querySelectorAll<HTMLElement>('[data-testid="tweak-card"]:not([hidden])')].map((element) => element.dataset.id);

export const isQueuedIn = (rendered: Rendered, id: string) => rendered.states()[id]?.enabled === true;
