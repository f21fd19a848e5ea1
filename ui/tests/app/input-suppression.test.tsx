import { fireEvent } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installInputSuppression } from '../../src/app/input-suppression';

describe('page-wide input suppression', () => {
  let uninstall: () => void;
  const pageHandler = vi.fn();
  beforeEach(() => {
    uninstall = installInputSuppression(window);
    document.body.addEventListener('keydown', pageHandler);
  });
  afterEach(() => {
    uninstall();
    document.body.removeEventListener('keydown', pageHandler);
    pageHandler.mockClear();
  });

  it.each([
    ['F12', { key: 'F12', code: 'F12' }],
    ['Ctrl+Shift+I', { key: 'I', code: 'KeyI', ctrlKey: true, shiftKey: true }],
    ['Ctrl+Shift+J', { key: 'J', code: 'KeyJ', ctrlKey: true, shiftKey: true }],
    ['Ctrl+Shift+C', { key: 'C', code: 'KeyC', ctrlKey: true, shiftKey: true }],
  ])('swallows %s', (_, key) => {
    expect(fireEvent.keyDown(document.body, key)).toBe(false);
    expect(pageHandler).not.toHaveBeenCalled();
  });

  it.each([
    ['Ctrl+C', { key: 'c', code: 'KeyC', ctrlKey: true }],
    ['Shift+I', { key: 'I', code: 'KeyI', shiftKey: true }],
    ['F11', { key: 'F11', code: 'F11' }],
  ])('lets %s through', (_, key) => {
    expect(fireEvent.keyDown(document.body, key)).toBe(true);
    expect(pageHandler).toHaveBeenCalledTimes(1);
  });

  it('suppresses the context menu everywhere, and stops once uninstalled', () => {
    expect(fireEvent.contextMenu(document.body)).toBe(false);
    uninstall();
    expect(fireEvent.contextMenu(document.body)).toBe(true);
  });
});
