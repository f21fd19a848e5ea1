import { ErrorBoundary } from './ErrorBoundary';
import { Root } from './Root';

export function App({ reload }: { reload?: () => void }) {
  return (
    <ErrorBoundary reload={reload}>
      <Root />
    </ErrorBoundary>
  );
}
