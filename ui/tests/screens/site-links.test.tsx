import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SiteLinks } from '../../src/screens/settings/SiteLinks';
import { installMockBridge } from '../support/mock-bridge';

const SITE = 'https://korvane.example/';
const REFUSED =
  "The address could not be opened: The desktop's shell could not take the address, and it is not opened as administrator (os error 1062)";

function renderLinks(opens: boolean) {
  const mock = installMockBridge({
    open_url: () => {
      if (!opens) throw REFUSED;
      return null;
    },
  });
  render(<SiteLinks site={SITE} />);
  return mock;
}

const address = () => screen.getByRole('textbox', { name: 'Address' }) as HTMLInputElement;

describe('site links: an address the desktop cannot open', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('is offered to copy, selected, with the reason, until closed', async () => {
    const mock = renderLinks(false);
    fireEvent.click(screen.getByRole('button', { name: /discord/i }));
    const dialog = await screen.findByRole('dialog', { name: 'Open in your browser' });
    expect(mock.callsOf('open_url')).toEqual([{ url: 'https://korvane.example/discord' }]);
    expect(address().value).toBe('https://korvane.example/discord');
    expect(address().readOnly).toBe(true);
    await waitFor(() => expect(document.activeElement).toBe(address()));
    expect([address().selectionStart, address().selectionEnd]).toEqual([0, address().value.length]);
    expect(dialog.textContent).toContain(REFUSED);

    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    ['through the clipboard', true, 'Copied', false],
    ['refused by the clipboard and the copy command alike', false, 'Copy', true],
  ])('copies %s', async (_, allowed, label, asksForCtrlC) => {
    const writeText = vi.fn(async () => {
      if (!allowed) throw new DOMException('Write permission denied.', 'NotAllowedError');
    });
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    document.execCommand = vi.fn(() => false);
    renderLinks(false);
    fireEvent.click(screen.getByRole('button', { name: /open website/i }));
    await screen.findByRole('dialog');
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await waitFor(() => expect(writeText).toHaveBeenCalledWith(SITE));
    await waitFor(() => expect(screen.getByRole('button', { name: label })).toBeTruthy());
    expect(screen.queryByText(/press Ctrl\+C/) !== null).toBe(asksForCtrlC);
  });

  it('is not shown when the desktop opened it', async () => {
    const mock = renderLinks(true);
    fireEvent.click(screen.getByRole('button', { name: /open website/i }));
    await waitFor(() => expect(mock.callsOf('open_url')).toHaveLength(1));
    await new Promise((settle) => setTimeout(settle, 0));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
