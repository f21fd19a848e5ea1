import { fireEvent, screen, within } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import type { TweakStates } from '../../src/tweaks/types';
import { MODERATE_TEXT, REBOOT_TEXT, catalogue } from './optimiser-fixture';
import { applied, isQueuedIn, queued, renderOptimiser, shownIds, type ScreenSetup } from './optimiser-harness';

const queueAll = () => screen.getByTestId('queue-all') as HTMLButtonElement;
const queuedIds = (states: TweakStates) => Object.keys(states).filter((id) => states[id]!.enabled);

describe('tabs, search and groups', () => {
  it.each<[string, Partial<ScreenSetup>, string[]]>([
    ['Minimal', { tab: 'minimal' }, ['telemetry']],
    ['Recommended', { tab: 'recommended' }, ['disable_game_dvr', 'telemetry']],
    ['Preferences', { tab: 'preferences' }, ['keyboard_preset']],
    // Applied tweaks leave every list.
    ['Performance, one applied', { states: { telemetry: applied } }, ['disable_game_dvr', 'services', 'timer_resolution', 'storage_sense_setup', 'disable_usb_suspend']],
    ['a search in upper case finds a lower-case tag', { search: 'CPU' }, ['timer_resolution']],
    ['a search in a description', { search: 'SENSE DOES' }, ['storage_sense_setup']],
  ])('%s', (_, setup, ids) => {
    renderOptimiser({ catalogue, ...setup });
    expect(shownIds()).toEqual(ids);
  });

  it('groups the list high, medium, low, each heading with its count', () => {
    renderOptimiser({ catalogue });
    const headings = [...document.querySelectorAll('.tweak-group-heading')].map((heading) => heading.textContent);
    expect(headings).toEqual(['High Impact2', 'Medium Impact1', 'Low Impact3']);
  });

  it('switches tab from the tab bar and shows badges only above zero', () => {
    renderOptimiser({ catalogue, states: { telemetry: applied } });
    expect(screen.getByTestId('tab-minimal').textContent).toBe('Minimal');
    expect(screen.getByTestId('tab-recommended').textContent).toBe('Recommended1');
    fireEvent.click(screen.getByTestId('tab-recommended'));
    expect(screen.getByTestId('tab-recommended').getAttribute('aria-selected')).toBe('true');
    expect(shownIds()).toEqual(['disable_game_dvr']);
  });

  it('moves between tabs with the arrow keys, wrapping round, and focuses the new tab', () => {
    renderOptimiser({ catalogue, tab: 'minimal' });
    const tablist = screen.getByRole('tablist');
    fireEvent.keyDown(tablist, { key: 'ArrowLeft' });
    expect(screen.getByTestId('tab-preferences').getAttribute('aria-selected')).toBe('true');
    expect(document.activeElement).toBe(screen.getByTestId('tab-preferences'));
    fireEvent.keyDown(tablist, { key: 'ArrowRight' });
    expect(screen.getByTestId('tab-minimal').getAttribute('aria-selected')).toBe('true');
    expect(shownIds()).toEqual(['telemetry']);
  });

  it('hides what a search leaves out, group by group, and shows the same cards again when it widens', () => {
    renderOptimiser({ catalogue });
    const search = screen.getByPlaceholderText('Search optimisations...');
    const cardsBefore = [...document.querySelectorAll('[data-testid="tweak-card"]')];
    const visibleHeadings = () =>
      [...document.querySelectorAll('.tweak-group:not([hidden]) .tweak-group-heading')].map((heading) => heading.textContent);

    fireEvent.input(search, { target: { value: 'cpu' } });
    expect(shownIds()).toEqual(['timer_resolution']);
    expect(visibleHeadings()).toEqual(['Low Impact1']);
    expect(screen.queryByText('No results found.')).toBeNull();

    fireEvent.input(search, { target: { value: 'cpu and nothing else' } });
    expect(shownIds()).toEqual([]);
    expect(visibleHeadings()).toEqual([]);
    expect(screen.getByText('No results found.')).toBeTruthy();

    fireEvent.input(search, { target: { value: '' } });
    expect(visibleHeadings()).toEqual(['High Impact2', 'Medium Impact1', 'Low Impact3']);
    expect(screen.queryByText('No results found.')).toBeNull();
    const cardsAfter = [...document.querySelectorAll('[data-testid="tweak-card"]')];
    expect(cardsAfter).toHaveLength(cardsBefore.length);
    cardsAfter.forEach((card, index) => expect(card).toBe(cardsBefore[index]));
  });

  it('says "No results found." for an empty list, where "Queue All" has nothing to do', () => {
    renderOptimiser({ catalogue, search: 'nothing like this' });
    expect(screen.getByText('No results found.')).toBeTruthy();
    expect(queueAll().textContent).toBe('Queue All');
    expect(queueAll().disabled).toBe(true);
  });
});

describe('Queue All and Clear Queue', () => {
  it('asks once for all warned tweaks, naming the first; "Cancel" queues nothing, "Enable Anyway" queues the whole list', () => {
    // Storage Sense is queued already, so two warned tweaks are left to add.
    const rendered = renderOptimiser({ catalogue, states: { storage_sense_setup: queued } });
    fireEvent.click(queueAll());
    const dialog = screen.getByRole('dialog', { name: 'Optimise Background Services' });
    const paragraphs = [...within(dialog).getByTestId('warning-text').querySelectorAll('p')].map((p) => p.textContent);
    expect(paragraphs).toEqual([
      `Optimise Background Services: ${MODERATE_TEXT}`,
      `Timer Resolution: ${REBOOT_TEXT}`,
    ]);
    fireEvent.click(within(dialog).getByText('Cancel'));
    expect(queuedIds(rendered.states())).toEqual(['storage_sense_setup']);

    fireEvent.click(queueAll());
    fireEvent.click(screen.getByText('Enable Anyway'));
    expect(queuedIds(rendered.states()).sort()).toEqual(shownIds().sort());
    expect(queueAll().textContent).toBe('Clear Queue');
  });

  it('"Clear Queue" unqueues the shown tweaks only', () => {
    const rendered = renderOptimiser({
      catalogue,
      search: 'telemetry',
      states: { telemetry: queued, keyboard_preset: queued },
    });
    expect(queueAll().textContent).toBe('Clear Queue');
    fireEvent.click(queueAll());
    expect(queuedIds(rendered.states())).toEqual(['keyboard_preset']);
    expect(queueAll().textContent).toBe('Queue All');
  });

  it('on a laptop, skips the tweaks with a battery warning and counts the rest as the whole list', () => {
    const rendered = renderOptimiser({ catalogue, laptop: true, search: 'disable' });
    expect(shownIds()).toEqual(['disable_game_dvr', 'telemetry', 'disable_usb_suspend']);
    fireEvent.click(queueAll());
    expect(rendered.dialog().kind).toBe('none');
    expect(isQueuedIn(rendered, 'disable_usb_suspend')).toBe(false);
    expect(queuedIds(rendered.states())).toEqual(['telemetry', 'disable_game_dvr']);
    expect(queueAll().textContent).toBe('Clear Queue');
  });
});
