import { fireEvent, screen, within } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import type { CatalogueEntry } from '../../src/catalogue/types';
import type { DialogState } from '../../src/store/dialog-state';
import { DialogLayer } from '../../src/app/dialogs/DialogLayer';
import { renderWithStore, testStore } from '../support/app-store';

/** Opens the dialog in a store of its own; `onClose` hears when the layer closes it. */
function open(dialog: DialogState, onClose: () => unknown = vi.fn()) {
  const store = testStore({ initial: { ui: { dialog } } });
  store.subscribe(() => {
    if (store.get().ui.dialog.kind === 'none') onClose();
  });
  renderWithStore(store, <DialogLayer />);
  return onClose as ReturnType<typeof vi.fn>;
}

const base: CatalogueEntry = {
  name: 'Disable Telemetry',
  description: 'Stops diagnostic data.',
  category: 'privacy',
  tags: [],
  impact: 'medium',
  risk: 'safe',
  compatibility: 'all',
  requires_admin: false,
};

const sectionTitles = () => [...document.querySelectorAll('.details-section h3')].map((h) => h.textContent);
const chips = () => [...document.querySelectorAll('.details-chips .chip')].map((chip) => `${chip.textContent}|${chip.className}`);

describe('details dialog', () => {
  it('lists each registry record, leaving out the original of a value that undo deletes', () => {
    open({
      kind: 'details',
      entry: {
        ...base,
        registry: [
          { Path: 'HKLM:\\SOFTWARE\\Policies\\DataCollection', Name: 'AllowTelemetry', Value: '0', Type: 'DWord', OriginalValue: '<RemoveEntry>' },
          { Path: 'HKCU:\\Control Panel\\Mouse', Name: 'MouseSpeed', Value: '0', Type: 'String', OriginalValue: '1' },
        ],
        undo_script: 'Start-Service DiagTrack',
      },
    });
    expect(sectionTitles()).toEqual(['Registry Changes', 'Undo Script']);
    const records = screen.getAllByTestId('registry-record').map((record) => record.textContent);
    expect(records).toEqual([
      'HKLM:\\SOFTWARE\\Policies\\DataCollectionAllowTelemetry → 0 DWord',
      'HKCU:\\Control Panel\\MouseMouseSpeed → 0 StringOriginal: 1',
    ]);
    expect(screen.getByText('Start-Service DiagTrack').tagName).toBe('PRE');
    expect(screen.queryByText('No detailed change information available.')).toBeNull();
  });

  it.each<[string, Partial<CatalogueEntry>, string[]]>([
    ['a script-only entry', { apply_script: 'Stop-Service DiagTrack' }, ['Apply Script']],
    ['an entry with an empty registry list and no scripts', { registry: [] }, []],
  ])('shows only the sections it has, for %s', (_, over, sections) => {
    open({ kind: 'details', entry: { ...base, ...over } });
    expect(sectionTitles()).toEqual(sections);
    expect(screen.queryByText('No detailed change information available.') !== null).toBe(sections.length === 0);
  });

  it.each<[string, Partial<CatalogueEntry>, string[]]>([
    ['a safe, plain entry', {}, ['Med impact|chip chip-amber', 'Safe|chip chip-lime', 'all|chip chip-neutral']],
    [
      'a moderate entry needing a reboot and admin rights',
      { impact: 'high', risk: 'moderate', requires_reboot: true, requires_admin: true, compatibility: 'nvidia' },
      [
        'High impact|chip chip-lime',
        'Moderate|chip chip-amber',
        'Requires Reboot|chip chip-amber',
        'Admin Required|chip chip-red',
        'nvidia|chip chip-neutral',
      ],
    ],
  ])('chips for %s', (_, over, expected) => {
    open({ kind: 'details', entry: { ...base, ...over } });
    expect(chips()).toEqual(expected);
  });

  it.each([
    ['"✕"', () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['the backdrop', () => fireEvent.click(screen.getByTestId('dialog-backdrop'))],
  ])('closes from %s, not from inside', (_, press) => {
    const onClose = open({ kind: 'details', entry: base });
    fireEvent.click(screen.getByText('Stops diagnostic data.'));
    expect(onClose).not.toHaveBeenCalled();
    press();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('warning dialog', () => {
  const warning = (onConfirm: () => void): DialogState => ({
    kind: 'warning',
    name: 'Optimise Background Services',
    description: 'Turns off services.',
    text: 'First: one.\n\nSecond: two\nlines.',
    onConfirm,
  });

  it('keeps paragraphs and line breaks of the text', () => {
    open(warning(vi.fn()));
    const dialog = screen.getByRole('dialog', { name: 'Optimise Background Services' });
    expect(within(dialog).getByText('Turns off services.')).toBeTruthy();
    const paragraphs = [...within(dialog).getByTestId('warning-text').querySelectorAll('p')].map((p) => p.textContent);
    expect(paragraphs).toEqual(['First: one.', 'Second: two\nlines.']);
  });

  it('"Enable Anyway" runs the pending action, then closes', () => {
    const order: string[] = [];
    const onClose = vi.fn(() => order.push('close'));
    open(warning(() => order.push('confirm')), onClose);
    fireEvent.click(screen.getByText('Enable Anyway'));
    expect(order).toEqual(['confirm', 'close']);
  });

  it.each([
    ['"Cancel"', () => fireEvent.click(screen.getByText('Cancel'))],
    ['the backdrop', () => fireEvent.click(screen.getByTestId('dialog-backdrop'))],
  ])('%s closes without the action', (_, press) => {
    const onConfirm = vi.fn();
    const onClose = open(warning(onConfirm));
    press();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });
});
