import { act, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Toasts } from '../../src/app/toasts/Toasts';
import { toaster, type ShowToast } from '../../src/store/ui';
import { renderWithStore, testStore } from '../support/app-store';

let showToast: ShowToast;

const shown = () => screen.queryAllByRole('status').map((toast) => `${toast.className}: ${toast.textContent}`);
const advance = (ms: number) => act(() => {
  vi.advanceTimersByTime(ms);
});

describe('toasts', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    const store = testStore();
    showToast = toaster(store);
    renderWithStore(store, <Toasts />);
  });
  afterEach(() => vi.useRealTimers());

  it('two toasts raised 1 s apart disappear 1 s apart, each 3.5 s after it appeared', () => {
    act(() => showToast('First'));
    advance(1000);
    act(() => showToast('Second'));
    expect(shown()).toEqual(['toast toast-success: First', 'toast toast-success: Second']);

    advance(2499);
    expect(shown()).toHaveLength(2);
    advance(1);
    expect(shown()).toEqual(['toast toast-success: Second']);
    advance(999);
    expect(shown()).toHaveLength(1);
    advance(1);
    expect(shown()).toEqual([]);
  });

  it('removes exactly its own toast, whatever was added or removed meanwhile', () => {
    act(() => showToast('Long', 'info', 6000));
    act(() => showToast('Short', 'error', 500));
    act(() => showToast('Middle', 'success', 2000));
    advance(500);
    expect(shown()).toEqual(['toast toast-info: Long', 'toast toast-success: Middle']);
    advance(1500);
    expect(shown()).toEqual(['toast toast-info: Long']);
    advance(4000);
    expect(shown()).toEqual([]);
  });
});
