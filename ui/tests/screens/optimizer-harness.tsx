// Renders the optimiser with the real tweak store, rules and dialog layer over a small catalogue;
// only what would reach the core or another screen (flows, updater, service) is stubbed.
import { render } from '@testing-library/preact';
import { useLayoutEffect, useState } from 'preact/hooks';
import { vi } from 'vitest';
import type { SystemInfo } from '../../src/bridge/types';
import type { Catalogue, CatalogueEntry } from '../../src/catalogue/types';
import { OptimizerScreen } from '../../src/screens/optimizer/OptimizerScreen';
import { AppContext, type AppServices } from '../../src/shell/app-context';
import { NO_DIALOG, type DialogState } from '../../src/shell/dialogs/dialog-state';
import { DialogLayer } from '../../src/shell/dialogs/DialogLayer';
import type { Updater } from '../../src/shell/state/use-updater';
import type { TweakFlows } from '../../src/tweaks/flows';
import { useTweakStore, type TweakStore } from '../../src/tweaks/store';
import type { TweakStates } from '../../src/tweaks/types';
import { useTweakRules, type TweakRules } from '../../src/tweaks/use-rules';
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
  updater?: Partial<Updater>;
}

export interface Rendered {
  store(): TweakStore;
  rules(): TweakRules;
  dialog(): DialogState;
  flows: { review: ReturnType<typeof vi.fn>; runProfile: ReturnType<typeof vi.fn> };
  applyTweak: ReturnType<typeof vi.fn>;
  install: ReturnType<typeof vi.fn>;
  showToast: ReturnType<typeof vi.fn>;
}

export function renderOptimizer(setup: ScreenSetup): Rendered {
  const live = {} as { store: TweakStore; rules: TweakRules; dialog: DialogState };
  const flows = { review: vi.fn(async () => {}), runProfile: vi.fn(async () => {}) };
  const applyTweak = vi.fn(async () => {});
  const install = vi.fn(async () => {});
  const showToast = vi.fn();

  function Harness() {
    const real = useTweakStore(localStorage, undefined, setup.catalogue);
    const store: TweakStore = { ...real, applying: setup.applying ?? false, ready: setup.ready ?? true, applyTweak };
    useLayoutEffect(() => {
      if (setup.states) real.setStates((states) => ({ ...states, ...setup.states }));
    }, []);
    const rules = useTweakRules(store.tweaks, store.states, setup.systemInfo ?? DESKTOP, setup.laptop ?? false);
    const [tab, setTab] = useState(setup.tab ?? 'performance');
    const [search, setSearch] = useState(setup.search ?? '');
    const [dialog, setDialog] = useState<DialogState>(NO_DIALOG);
    Object.assign(live, { store, rules, dialog });

    const services = {
      showToast,
      screen: 'optimizer',
      setScreen: vi.fn(),
      optimizerTab: tab,
      setOptimizerTab: setTab,
      optimizerSearch: search,
      setOptimizerSearch: setSearch,
      dialog,
      openDialog: setDialog,
      closeDialog: () => setDialog(NO_DIALOG),
      store,
      rules,
      flows: { ...flows, applyBatch: vi.fn(), undoAll: vi.fn(), reapply: vi.fn(), progressOpen: setup.progressOpen ?? false } as TweakFlows,
      service: { userCounts: setup.userCounts ?? {}, games: {}, load: vi.fn() },
      updater: { version: '', checked: true, installing: false, ready: false, autoUpdate: vi.fn(), install, ...setup.updater },
    } as unknown as AppServices;

    return (
      <AppContext.Provider value={services}>
        <OptimizerScreen />
        <DialogLayer dialog={dialog} onClose={() => setDialog(NO_DIALOG)} />
      </AppContext.Provider>
    );
  }

  render(<Harness />);
  return {
    store: () => live.store,
    rules: () => live.rules,
    dialog: () => live.dialog,
    flows,
    applyTweak,
    install,
    showToast,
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

export const isQueuedIn = (rendered: Rendered, id: string) => rendered.store().states[id]?.enabled === true;
