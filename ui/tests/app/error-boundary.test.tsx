import { fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installMockBridge } from '../support/mock-bridge';

describe('error boundary', () => {
  afterEach(() => {
    vi.doUnmock('../../src/screens/dashboard/DashboardScreen');
    vi.resetModules();
  });

  it('replaces a page that throws by the fallback, reports the error, and "Restart" reloads', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    // A fresh module graph, so the start screen is the throwing one even when
    // other test files have loaded the real screens already.
    vi.resetModules();
    vi.doMock('../../src/screens/dashboard/DashboardScreen', () => ({
      DashboardScreen: () => {
        throw new Error('dashboard exploded');
      },
    }));
    const { App } = await import('../../src/app/App');
    const { capturedReports: reports } = await import('../../src/app/crash-report');
    const { installTransport } = await import('../../src/bridge/client');
    installTransport(installMockBridge());
    const reload = vi.fn();
    render(<App reload={reload} />);

    expect(screen.getByText('Something went wrong')).toBeTruthy();
    expect(screen.getByText('The error has been reported. Please restart the app.')).toBeTruthy();
    expect(screen.queryByText('Korvane')).toBeNull();
    const report = reports().find((r) => (r.error as Error).message === 'dashboard exploded');
    expect(report?.componentStack).toMatch(/in DashboardScreen\n(.*\n)*\s+in Root\n(.*\n)*\s+in ErrorBoundary/);

    fireEvent.click(screen.getByText('Restart'));
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
