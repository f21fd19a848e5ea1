// Stores for tests: made with the mock bridge's catalogue and whatever state a test starts from,
// and rendered inside the provider the page uses.
import { render } from '@testing-library/preact';
import type { ComponentChildren } from 'preact';
import { createAppStore, type AppStore, type StoreOptions } from '../../src/store/store';
import { setStates } from '../../src/store/tweaks';
import { StoreProvider } from '../../src/store/use-store';
import type { TweakStates } from '../../src/tweaks/types';

export function testStore(options: StoreOptions & { states?: TweakStates } = {}): AppStore {
  const store = createAppStore({ storage: localStorage, ...options });
  if (options.states) setStates(store, (states) => ({ ...states, ...options.states }));
  return store;
}

export function renderWithStore(store: AppStore, children: ComponentChildren) {
  return render(<StoreProvider store={store}>{children}</StoreProvider>);
}
