import { useState } from 'preact/hooks';
import { createAppStore, type AppStore } from '../store/store';
import { StoreProvider } from '../store/use-store';
import { ErrorBoundary } from './ErrorBoundary';
import { Root } from './Root';

/** `store`: one made beforehand (a test's); the page makes its own otherwise. */
export function App({ reload, store }: { reload?: () => void; store?: AppStore }) {
  const [own] = useState(() => store ?? createAppStore());
  return (
    <ErrorBoundary reload={reload}>
      <StoreProvider store={own}>
        <Root />
      </StoreProvider>
    </ErrorBoundary>
  );
}
