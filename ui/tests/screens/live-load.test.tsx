import { act, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LiveStats } from '../../src/bridge/types';
import { App } from '../../src/app/App';
import { LiveLoadCard } from '../../src/screens/dashboard/LiveLoadCard';
import { LIVE_WINDOW, loadPath, loadSample, loadText, withSample } from '../../src/screens/dashboard/live-load';
import { testStore } from '../support/app-store';
import { installMockBridge } from '../support/mock-bridge';

const stats = (over: Partial<LiveStats> = {}): LiveStats => ({
  cpu_usage: 12.4,
  memory_used_gb: 8,
  memory_total_gb: 16,
  process_count: 200,
  gpu_usage: 40,
  uptime_secs: 100,
  ...over,
});

describe('live load figures', () => {
  it.each<[string, Partial<LiveStats>, string]>([
    ['a plain reading', {}, 'CPU 12%, GPU 40%, memory 50% (8.0 of 16.0 GB).'],
    ['figures out of range', { cpu_usage: 130, gpu_usage: -3 }, 'CPU 100%, GPU 0%, memory 50% (8.0 of 16.0 GB).'],
    // The core writes a value that is not finite as null.
    ['missing figures', { cpu_usage: null as never, memory_total_gb: 0 }, 'CPU unknown, GPU 40%, memory unknown.'],
  ])('%s', (_, over, text) => {
    expect(loadText(loadSample(stats(over)))).toBe(text);
  });

  it('keeps a minute of samples and draws the newest at the right edge, breaking the line at a gap', () => {
    let history = [loadSample(stats())];
    for (let i = 0; i < LIVE_WINDOW + 5; i += 1) history = withSample(history, loadSample(stats({ cpu_usage: i })));
    expect(history).toHaveLength(LIVE_WINDOW);
    expect(history[0]!.cpu).toBe(5);

    // Width 59: one unit a second. Four values end at x = 59; after the null a new line starts.
    expect(loadPath([50, null, 100, 0], 59, 10)).toBe('M56 5 M58 0 L59 10');
    expect(loadPath([], 59, 10)).toBe('');
  });
});

describe('live load on the dashboard', () => {
  afterEach(() => {
    vi.useRealTimers();
    Object.defineProperty(document, 'visibilityState', { configurable: true, value: 'visible' });
  });

  const setVisibility = (state: 'visible' | 'hidden') => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, value: state });
    fireEvent(document, new Event('visibilitychange'));
  };

  it('asks once a second while shown, not while the window is hidden, and not after it has gone', async () => {
    vi.useFakeTimers();
    const mock = installMockBridge();
    const asked = () => mock.callsOf('get_live_stats').length;
    const view = render(<LiveLoadCard />);
    await act(async () => {});
    expect(asked()).toBe(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    expect(asked()).toBe(4);
    expect(screen.getByTestId('live-cpu').textContent).toBe('12%');
    expect(screen.getByTestId('live-chart').getAttribute('aria-label')).toBe(
      'CPU, GPU and memory load over the last minute. CPU 12%, GPU 40%, memory 50% (8.0 of 16.0 GB).',
    );
    expect(screen.getByTestId('live-chart').querySelector('[data-series="memory"]')!.getAttribute('d')).toMatch(/^M\d/);

    setVisibility('hidden');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(asked()).toBe(4);
    setVisibility('visible');
    await act(async () => {});
    expect(asked()).toBe(5);

    view.unmount();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(asked()).toBe(5);
  });

  it('begins its lines with the first reading the samplers took, also when shown again after a rest', async () => {
    vi.useFakeTimers();
    // The call that starts the core's samplers answers 0 for the loads; they have measured by the next.
    let sampling = false;
    const mock = installMockBridge({
      get_live_stats: () => {
        const answer = sampling ? stats({ cpu_usage: 30, gpu_usage: 60 }) : stats({ cpu_usage: 0, gpu_usage: 0 });
        sampling = true;
        return answer;
      },
    });
    render(<LiveLoadCard />);
    const line = (key: string) => screen.getByTestId('live-chart').querySelector(`[data-series="${key}"]`)!.getAttribute('d');
    const second = async () =>
      act(async () => {
        await vi.advanceTimersByTimeAsync(1000);
      });

    await act(async () => {});
    expect(mock.callsOf('get_live_stats')).toHaveLength(1);
    expect([line('cpu'), line('gpu'), line('memory')]).toEqual(['', '', '']);
    expect(screen.getByTestId('live-cpu').textContent).toBe('—');
    expect(screen.getByTestId('live-chart').getAttribute('aria-label')).toMatch(/Waiting for the first reading\.$/);

    // One point each at the right edge (64 high: 30% is y 44.8, 60% is 25.6), none at 0.
    await second();
    expect([line('cpu'), line('gpu'), line('memory')]).toEqual(['M240 44.8', 'M240 25.6', 'M240 32']);
    expect(screen.getByTestId('live-cpu').textContent).toBe('30%');

    // Hidden past the core's idle limit, the samplers stop and answer 0 again on the next look.
    setVisibility('hidden');
    sampling = false;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(15_000);
    });
    setVisibility('visible');
    await act(async () => {});
    expect(mock.callsOf('get_live_stats')).toHaveLength(3);
    expect(line('cpu')).toBe('M240 44.8');
    await second();
    expect(line('cpu')).toBe('M235.9 44.8 L240 44.8');
  });

  it('stops asking when another screen is shown', async () => {
    const mock = installMockBridge();
    const store = testStore();
    render(<App store={store} />);
    await waitFor(() => expect(mock.callsOf('get_live_stats').length).toBeGreaterThan(0));
    fireEvent.click(screen.getByRole('button', { name: /^Startup/ }));
    const asked = mock.callsOf('get_live_stats').length;
    await new Promise((resolve) => setTimeout(resolve, 1300));
    expect(mock.callsOf('get_live_stats')).toHaveLength(asked);
  });
});
