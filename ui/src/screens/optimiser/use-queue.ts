import { isQueued, queueAllAction, queueAllTargets, searchIds, tabEntries, TABS, type OptimiserTab, type QueueAllAction } from '../../tweaks/rules';
import { IDLE, type TweakStates } from '../../tweaks/types';
import { memoOn, selectFacts, selectRules, selectWarning } from '../../store/rules';
import type { AppState, AppStore } from '../../store/store';
import { setStates, toggle } from '../../store/tweaks';
import { openDialog } from '../../store/ui';

const DEFAULT_TAB: OptimiserTab = 'recommended';

export function asTab(tab: string): OptimiserTab {
  return TABS.some(({ id }) => id === tab) ? (tab as OptimiserTab) : DEFAULT_TAB;
}

export const selectTab = (state: AppState) => asTab(state.ui.tab);

const entriesMemo = memoOn(tabEntries);
/** Every tweak of the open tab, in list order. */
export function selectTabEntries(state: AppState): string[] {
  const { facts, profiles } = selectRules(state);
  return entriesMemo(selectTab(state), state.tweaks.catalogue, state.tweaks.states, facts, profiles);
}

const shownMemo = memoOn(searchIds);
/** The ones of the open tab that the search matches. */
export const selectShown = (state: AppState): string[] =>
  shownMemo(selectTabEntries(state), state.tweaks.catalogue, state.ui.search);

/** What "Queue All" / "Clear Queue" would do for the shown list now. */
export function selectBulkAction(state: AppState): QueueAllAction {
  const facts = selectFacts(state);
  const targets = queueAllTargets(selectShown(state), state.tweaks.catalogue, facts.laptop);
  return queueAllAction(targets, state.tweaks.catalogue, state.tweaks.states, facts);
}

/** The states with the given tweaks put on (or taken off) the queue; applied ones stay as they are. */
export function withQueued(states: TweakStates, ids: readonly string[], enabled: boolean): TweakStates {
  const next = { ...states };
  for (const id of ids) {
    const state = next[id] ?? IDLE;
    if (state.status !== 'applied') next[id] = { ...state, enabled };
  }
  return next;
}

const setQueued = (store: AppStore, ids: readonly string[], enabled: boolean) =>
  setStates(store, (states) => withQueued(states, ids, enabled));

function askThenQueue(store: AppStore, id: string, text: string, ids: readonly string[]) {
  const entry = store.get().tweaks.catalogue[id];
  openDialog(store, {
    kind: 'warning',
    name: entry?.name ?? id,
    description: entry?.description ?? '',
    text,
    onConfirm: () => setQueued(store, ids, true),
  });
}

/** "Add" or "Remove" on a card; adding a tweak that draws a warning asks first. */
export function toggleQueued(store: AppStore, id: string): void {
  const state = store.get();
  const warning = isQueued(state.tweaks.states[id]) ? null : selectWarning(state, id);
  if (warning) askThenQueue(store, id, warning.text, [id]);
  else toggle(store, id);
}

/** Carries out a bulk action; a warned one asks once for all its tweaks. */
export function runBulk(store: AppStore, action: QueueAllAction): void {
  if (action.kind === 'warn') askThenQueue(store, action.first, action.text, action.ids);
  else setQueued(store, action.ids, action.kind === 'queue');
}
