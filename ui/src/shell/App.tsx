import { builtInCatalogue } from '../catalogue/builtin';
import type { Catalogue } from '../catalogue/types';
import { ErrorBoundary } from './ErrorBoundary';
import { Root } from './Root';

interface AppProps {
  catalogue?: Catalogue;
  reload?: () => void;
}

export function App({ catalogue = builtInCatalogue, reload }: AppProps) {
  return (
    <ErrorBoundary reload={reload}>
      <Root catalogue={catalogue} />
    </ErrorBoundary>
  );
}
