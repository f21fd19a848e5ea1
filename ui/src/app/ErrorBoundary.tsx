import { Component, type ComponentChildren, type ErrorInfo } from 'preact';
import { installComponentStacks } from './component-stack';
import { captureException } from './crash-report';

installComponentStacks();

interface ErrorBoundaryProps {
  children: ComponentChildren;
  /** Starts the page again; the core keeps running. */
  reload?: () => void;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    captureException(error, { componentStack: info?.componentStack });
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    const reload = this.props.reload ?? (() => window.location.reload());
    return (
      <div class="crash">
        <h1 class="crash-title">Something went wrong</h1>
        <p class="crash-detail">The error has been reported. Please restart the app.</p>
        <button type="button" class="button button-primary" onClick={reload}>
          Restart
        </button>
      </div>
    );
  }
}
