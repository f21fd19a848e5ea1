import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import type { Catalogue } from '../../src/catalogue/types';
import { App } from '../../src/app/App';
import { installMockBridge } from '../support/mock-bridge';

function entry(name: string) {
  return { name, description: '', category: 'privacy', tags: [], impact: 'low', risk: 'safe', compatibility: 'all', requires_admin: true };
}
const catalogue = { telemetry: entry('Disable Telemetry'), location: entry('Disable Location Tracking'), activity: entry('Disable Activity History') } as Catalogue;

const sidebarItem = (title: string) => screen.getByTitle(title);

describe('sidebar', () => {
  it.each([
    ['no tweak is applied', [], null],
    ['two tweaks are applied', ['telemetry', 'activity'], '2'],
  ])('shows the Recovery badge accordingly when %s', async (_, applied, badge) => {
    installMockBridge({}, { catalogue, applied });
    render(<App />);
    await waitFor(() => expect(screen.getByTestId('launch-overlay').dataset.state).toBe('lifted'));
    expect(screen.queryByTestId('badge-recovery')?.textContent ?? null).toBe(badge);
  });

  it('lists the five screens in order with their hover titles, Settings last', () => {
    installMockBridge();
    render(<App />);
    const items = [...document.querySelectorAll('.sidebar-item')].map((b) => `${b.textContent}|${b.getAttribute('title')}`);
    expect(items).toEqual([
      'Dashboard|Dashboard',
      'Optimiser|Optimiser',
      'Startup|Startup Programs',
      'Recovery|Recovery',
      'Settings|Settings',
    ]);
  });

  it.each([
    ['Dashboard', 'Dashboard', 'One-click PC optimisation, with the important system status up front.'],
    ['Recovery', 'Recovery', 'Restore points, applied changes, and the audit log.'],
    ['Startup Programs', 'Startup', 'Control what launches with Windows.'],
    ['Settings', 'Settings', 'Korvane v0.1.79'],
  ])('a press on "%s" opens its screen at once', (title, heading, subtitle) => {
    installMockBridge();
    render(<App />);
    fireEvent.click(sidebarItem('Optimiser'));
    expect(sidebarItem('Optimiser').getAttribute('aria-current')).toBe('page');
    fireEvent.click(sidebarItem(title));
    expect(sidebarItem(title).getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('heading', { level: 1, name: heading })).toBeTruthy();
    expect(screen.getByText(subtitle)).toBeTruthy();
  });
});

describe('title bar', () => {
  it.each([
    ['Minimize', 'window_minimize'],
    ['Maximize', 'window_toggle_maximize'],
    ['Close', 'window_close'],
  ])('"%s" asks the shell for %s', async (title, op) => {
    const mock = installMockBridge({ [op]: () => null });
    render(<App />);
    fireEvent.click(screen.getByTitle(title));
    await waitFor(() => expect(mock.callsOf(op)).toHaveLength(1));
  });

  it('moves the window from the bar, maximises on a double press, and ignores presses on the buttons', async () => {
    const mock = installMockBridge({ window_start_drag: () => null, window_toggle_maximize: () => null });
    render(<App />);
    const bar = document.querySelector('.titlebar')!;
    fireEvent.mouseDown(bar, { button: 0, detail: 1 });
    fireEvent.mouseDown(document.querySelector('.titlebar-spacer')!, { button: 0, detail: 1 });
    fireEvent.mouseDown(bar, { button: 2, detail: 1 });
    fireEvent.mouseDown(screen.getByTitle('Close'), { button: 0, detail: 1 });
    fireEvent.mouseDown(bar, { button: 0, detail: 2 });
    await waitFor(() => expect(mock.callsOf('window_toggle_maximize')).toHaveLength(1));
    expect(mock.callsOf('window_start_drag')).toHaveLength(2);
  });

  it('shows the product name and version', () => {
    installMockBridge();
    render(<App />);
    const bar = document.querySelector('.titlebar')!;
    expect(bar.textContent).toContain('Korvane');
    expect(bar.textContent).toContain('v0.1.79');
  });
});
