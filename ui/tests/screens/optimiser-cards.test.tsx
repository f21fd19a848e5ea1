import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { OPTIONS_KEY } from '../../src/tweaks/resolve';
import type { TweakStates } from '../../src/tweaks/types';
import { IRREVERSIBLE_TEXT, MODERATE_TEXT, REBOOT_TEXT, catalogue } from './optimiser-fixture';
import { card, isQueuedIn, queued, renderOptimiser } from './optimiser-harness';

const chips = (id: string) =>
  [...card(id).querySelectorAll('[data-testid="tweak-footer"] .chip')].map((chip) => chip.textContent);
const warningText = (id: string) => card(id).querySelector('[data-testid="tweak-warning"]')?.textContent ?? null;

describe('tweak card', () => {
  it.each<[string, TweakStates, string | null, (string | null)[]]>([
    // id, states, warning box, footer chips (empty: no footer)
    ['telemetry', {}, null, []],
    ['services', {}, `⚠️ Moderate risk: ${MODERATE_TEXT}`, ['High impact', 'Moderate']],
    ['timer_resolution', {}, `⚠️ Reboot required: ${REBOOT_TEXT}`, ['Low impact', 'Reboot', 'Latency', 'CPU']],
    ['storage_sense_setup', {}, `⚠️ Restore protected: ${IRREVERSIBLE_TEXT}`, ['Low impact', 'Restore protected']],
    // A failure alone brings the footer; its tags lose the generic "system" and stop at three.
    ['disable_game_dvr', { disable_game_dvr: { enabled: true, status: 'error', error: 'x' } }, null, ['High impact', 'FPS', 'GPU', 'Latency']],
  ])('%s shows its warning and footer chips', (id, states, warning, footer) => {
    renderOptimiser({ catalogue, states });
    expect(warningText(id)).toBe(warning);
    expect(chips(id)).toEqual(footer);
  });

  it('marks a queued card and offers "Remove"; badges and the rig star are shown where due', () => {
    renderOptimiser({ catalogue, states: { telemetry: queued } });
    expect(card('telemetry').dataset.queued).toBe('true');
    expect(within(card('telemetry')).getByText('Queued')).toBeTruthy();
    expect(within(card('telemetry')).getByRole('button', { name: 'Remove Disable Telemetry' })).toBeTruthy();
    expect(within(card('telemetry')).queryByText('★ For your rig')).toBeNull();
    expect(within(card('disable_game_dvr')).queryByText('Queued')).toBeNull();
    expect(within(card('disable_game_dvr')).getByText('★ For your rig')).toBeTruthy();
  });

  it('"Retry" on a failed tweak applies it again without touching the queue', async () => {
    const rendered = renderOptimiser({ catalogue, states: { telemetry: { enabled: false, status: 'error', error: 'denied' } } });
    expect(within(card('telemetry')).getByText('Failed')).toBeTruthy();
    fireEvent.click(within(card('telemetry')).getByRole('button', { name: 'Retry Disable Telemetry' }));
    await waitFor(() => expect(rendered.states().telemetry?.status).toBe('applied'));
    expect(rendered.mock.callsOf('apply_tweak')).toEqual([{ tweakId: 'telemetry' }]);
    expect(isQueuedIn(rendered, 'telemetry')).toBe(false);
  });

  it.each([
    ['applying', 'Applying…'],
    ['undoing', 'Undoing…'],
  ] as const)('while %s, the toggle is disabled and the footer says so', (status, text) => {
    const rendered = renderOptimiser({ catalogue, states: { services: { enabled: true, status } } });
    expect(within(card('services')).getByText(text)).toBeTruthy();
    const toggle = within(card('services')).getByRole('button', { name: /Optimise Background Services$/ }) as HTMLButtonElement;
    expect(toggle.disabled).toBe(true);
    fireEvent.click(card('services'));
    expect(rendered.dialog().kind).toBe('none');
    expect(rendered.states().services?.enabled).toBe(true);
  });

  it('stores a chosen option at once, shows its description, and leaves the card unqueued', () => {
    const rendered = renderOptimiser({ catalogue, tab: 'preferences' });
    expect(within(card('keyboard_preset')).getByText('MM/DD/YYYY dates.')).toBeTruthy();
    const select = within(card('keyboard_preset')).getByRole('combobox') as HTMLSelectElement;
    fireEvent.click(select);
    select.value = 'uk';
    fireEvent.change(select);
    expect(rendered.options().keyboard_preset).toBe('uk');
    expect(JSON.parse(localStorage.getItem(OPTIONS_KEY)!)).toEqual({ keyboard_preset: 'uk' });
    expect(within(card('keyboard_preset')).getByText('DD/MM/YYYY dates.')).toBeTruthy();
    expect(isQueuedIn(rendered, 'keyboard_preset')).toBe(false);
  });

  it.each([
    [9, null],
    [1234, `${(1234).toLocaleString()} users applied`],
  ])('a user count of %i shows %s', (count, text) => {
    renderOptimiser({ catalogue, userCounts: { telemetry: count } });
    expect(card('telemetry').querySelector('.tweak-card-users')?.textContent ?? null).toBe(text);
  });

  it('"?" opens the details of the unchanged entry and does not toggle the card', () => {
    const rendered = renderOptimiser({ catalogue, tab: 'preferences' });
    fireEvent.click(within(card('keyboard_preset')).getByTitle('What does this do?'));
    expect(rendered.dialog()).toEqual({ kind: 'details', entry: catalogue.keyboard_preset });
    expect(screen.getByRole('dialog', { name: 'Keyboard & Date Format' })).toBeTruthy();
    expect(isQueuedIn(rendered, 'keyboard_preset')).toBe(false);
  });
});

describe('adding and removing', () => {
  it('queues and unqueues a tweak without a warning straight away, by button or by the card', () => {
    const rendered = renderOptimiser({ catalogue });
    fireEvent.click(within(card('telemetry')).getByRole('button', { name: 'Add Disable Telemetry' }));
    expect(isQueuedIn(rendered, 'telemetry')).toBe(true);
    fireEvent.click(card('telemetry').querySelector('.tweak-card-description')!);
    expect(isQueuedIn(rendered, 'telemetry')).toBe(false);
    expect(rendered.dialog().kind).toBe('none');
  });

  it('asks before adding a warned tweak: "Cancel" queues nothing, "Enable Anyway" queues it', () => {
    const rendered = renderOptimiser({ catalogue });
    const add = () => fireEvent.click(within(card('services')).getByRole('button', { name: 'Add Optimise Background Services' }));
    add();
    const dialog = screen.getByRole('dialog', { name: 'Optimise Background Services' });
    expect(within(dialog).getByText('Optimise Background Services does a thing.')).toBeTruthy();
    expect(within(dialog).getByTestId('warning-text').textContent).toBe(`⚠️${MODERATE_TEXT}`);
    fireEvent.click(within(dialog).getByText('Cancel'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(isQueuedIn(rendered, 'services')).toBe(false);

    add();
    fireEvent.click(screen.getByText('Enable Anyway'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(isQueuedIn(rendered, 'services')).toBe(true);
  });

  it('removes a queued warned tweak without asking', () => {
    const rendered = renderOptimiser({ catalogue, states: { services: queued } });
    fireEvent.click(within(card('services')).getByRole('button', { name: 'Remove Optimise Background Services' }));
    expect(rendered.dialog().kind).toBe('none');
    expect(isQueuedIn(rendered, 'services')).toBe(false);
  });
});
