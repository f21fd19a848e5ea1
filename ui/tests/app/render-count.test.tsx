// Which components a change renders: each reads only what it shows, so a change renders only the
// components that show it.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { options, type VNode } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import { App } from '../../src/app/App';
import { applyBatch } from '../../src/store/flows';
import { setScreen } from '../../src/store/ui';
import { catalogue } from '../screens/optimiser-fixture';
import { testStore } from '../support/app-store';
import { deferred, installMockBridge } from '../support/mock-bridge';

// Preact's hook before each component render (what its hooks use); a counter is chained to it.
type Hooked = typeof options & { __r?: (vnode: VNode) => void };
const hooked = options as Hooked;
const chained = hooked.__r;
afterEach(() => {
  hooked.__r = chained;
});

/** Counts renders by component name while `change` runs. */
async function rendersOf(change: () => void): Promise<Map<string, number>> {
  const counts = new Map<string, number>();
  hooked.__r = (vnode) => {
    const type = vnode.type as { displayName?: string; name?: string };
    const name = type.displayName || type.name || '?';
    counts.set(name, (counts.get(name) ?? 0) + 1);
    chained?.(vnode);
  };
  await act(change);
  hooked.__r = chained;
  return counts;
}

async function launched(handlers: Parameters<typeof installMockBridge>[0] = {}) {
  const mock = installMockBridge(handlers, { catalogue, recorded: true, applied: ['services'] });
  const store = testStore();
  render(<App store={store} />);
  await waitFor(() => expect(screen.getByTestId('launch-overlay').dataset.state).toBe('lifted'));
  return { mock, store };
}

describe('renders', () => {
  it('a "tweak-progress" event renders the progress dialog and nothing else', async () => {
    const batch = deferred();
    const { mock, store } = await launched({ apply_tweaks_batch: () => batch.promise });
    act(() => setScreen(store, 'optimiser'));
    void applyBatch(store, ['telemetry', 'timer_resolution']);
    await waitFor(() => expect(mock.callsOf('apply_tweaks_batch')).toHaveLength(1));

    const counts = await rendersOf(() =>
      mock.emit('tweak-progress', { id: 'telemetry', index: 0, total: 2, status: 'done', error: null }),
    );
    expect(Object.fromEntries(counts)).toEqual({ ProgressDialog: 1, Dialog: 1 });
    expect(screen.getByRole('dialog').textContent).toContain('Disable Telemetry');
  });

  it('a search keystroke renders the tab bar and the list, and only the cards it shows or hides', async () => {
    const { store } = await launched();
    act(() => setScreen(store, 'optimiser'));
    act(() => store.update('ui', { tab: 'performance' }));
    const cards = () => [...document.querySelectorAll<HTMLElement>('[data-testid="tweak-card"]')];
    const hiddenBefore = cards().map((card) => card.hidden);
    expect(hiddenBefore.length).toBeGreaterThan(3);

    const counts = await rendersOf(() =>
      fireEvent.input(screen.getByRole('searchbox', { name: 'Search optimisations' }), { target: { value: 'timer' } }),
    );
    const flipped = cards().filter((card, index) => card.hidden !== hiddenBefore[index]).length;
    expect(flipped).toBeGreaterThan(0);
    expect(flipped).toBeLessThan(cards().length);
    expect(counts.get('TabBar')).toBe(1);
    expect(counts.get('TweakList')).toBe(1);
    expect(counts.get('TweakCard')).toBe(flipped);
    expect(counts.get('CardFooter') ?? 0).toBeLessThanOrEqual(flipped);
    for (const name of ['Root', 'Sidebar', 'TitleBar', 'OptimiserScreen', 'OptimiserHeader', 'QueueBar', 'UpdateBanner', 'DialogLayer', 'Toasts', 'LaunchOverlay']) {
      expect(counts.get(name), name).toBeUndefined();
    }
  });
});
