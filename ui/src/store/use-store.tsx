import { createContext, type ComponentChildren } from 'preact';
import { useContext, useLayoutEffect, useReducer, useRef } from 'preact/hooks';
import type { AppState, AppStore } from './store';

const StoreContext = createContext<AppStore | null>(null);

export function StoreProvider({ store, children }: { store: AppStore; children: ComponentChildren }) {
  return <StoreContext.Provider value={store}>{children}</StoreContext.Provider>;
}

/** The store itself, for actions; reading state this way does not re-render. */
export function useAppStore(): AppStore {
  const store = useContext(StoreContext);
  if (!store) throw new Error('useAppStore is used outside the store provider');
  return store;
}

/** Equal when both are arrays or objects with the same members (by identity). */
export function shallowEqual<T>(a: T, b: T): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const keysA = Object.keys(a);
  if (keysA.length !== Object.keys(b).length) return false;
  return keysA.every((key) => Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/**
 * What `selector` picks from the store; the component renders again only when a change to the
 * store changes that pick (as `equal` judges it).
 */
export function useStore<T>(selector: (state: AppState) => T, equal: (a: T, b: T) => boolean = Object.is): T {
  const store = useAppStore();
  const [, rerender] = useReducer((count: number) => count + 1, 0);
  const selected = selector(store.get());
  const rendered = useRef({ selector, selected, equal });
  rendered.current = { selector, selected, equal };

  useLayoutEffect(() => {
    const check = () => {
      const { selector: pick, selected: shown, equal: same } = rendered.current;
      if (!same(shown, pick(store.get()))) rerender(0);
    };
    const stop = store.subscribe(check);
    // A change between this render and the subscription.
    check();
    return stop;
  }, [store]);

  return selected;
}
