import { useApp } from '../../shell/app-context';
import { isQueued, queueAllAction, type QueueAllAction } from '../../tweaks/rules';
import { IDLE, type TweakStates } from '../../tweaks/types';

/** The states with the given tweaks put on (or taken off) the queue; applied ones stay as they are. */
export function withQueued(states: TweakStates, ids: readonly string[], enabled: boolean): TweakStates {
  const next = { ...states };
  for (const id of ids) {
    const state = next[id] ?? IDLE;
    if (state.status !== 'applied') next[id] = { ...state, enabled };
  }
  return next;
}

export interface QueueActions {
  /** "Add" or "Remove" on a card; adding a tweak that draws a warning asks first. */
  toggle(id: string): void;
  /** What "Queue All" / "Clear Queue" would do for these ids now. */
  bulkAction(targets: string[]): QueueAllAction;
  /** Carries out a bulk action; a warned one asks once for all its tweaks. */
  runBulk(action: QueueAllAction): void;
}

export function useQueueActions(): QueueActions {
  const { store, rules, openDialog } = useApp();
  const setQueued = (ids: readonly string[], enabled: boolean) =>
    store.setStates((states) => withQueued(states, ids, enabled));

  const askThenQueue = (id: string, text: string, ids: readonly string[]) => {
    const entry = store.tweaks[id];
    openDialog({
      kind: 'warning',
      name: entry?.name ?? id,
      description: entry?.description ?? '',
      text,
      onConfirm: () => setQueued(ids, true),
    });
  };

  return {
    toggle(id) {
      const warning = isQueued(store.states[id]) ? null : rules.warningOf(id);
      if (warning) askThenQueue(id, warning.text, [id]);
      else store.toggle(id);
    },
    bulkAction: (targets) => queueAllAction(targets, store.tweaks, store.states, rules.facts),
    runBulk(action) {
      if (action.kind === 'warn') askThenQueue(action.first, action.text, action.ids);
      else setQueued(action.ids, action.kind === 'queue');
    },
  };
}
