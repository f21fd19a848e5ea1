import { act, fireEvent, screen, waitFor } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { closeDialog } from '../../src/store/ui';
import type { TweakStates } from '../../src/tweaks/types';
import { catalogue } from './optimiser-fixture';
import { applied, queued, renderOptimiser, type ScreenSetup } from './optimiser-harness';

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const minimal = () => screen.getByTitle('Apply the minimal safe profile for this PC') as HTMLButtonElement;
const recommended = () => screen.getByTitle('Apply the recommended optimisations for this PC') as HTMLButtonElement;

describe('header', () => {
  it.each<[string, TweakStates, string, string]>([
    ['nothing queued', { telemetry: applied }, '1 of 7 tweaks applied', '0'],
    ['two queued', { telemetry: applied, services: queued, timer_resolution: queued }, '1 of 7 tweaks applied · 2 queued', '2'],
  ])('with %s, the line and the "Queued" figure agree', (_, states, line, queuedFigure) => {
    renderOptimiser({ catalogue, states });
    expect(screen.getByTestId('optimiser-line').textContent).toBe(line);
    expect(screen.getByTestId('figure-queued').textContent).toBe(`${queuedFigure}Queued`);
    expect(screen.getByTestId('figure-applied').textContent).toBe('1Applied');
    expect(screen.getByTestId('figure-total').textContent).toBe('7Total');
  });

  it('scores the non-preference tweaks only, in the gauge and its tooltip', () => {
    // Six eligible tweaks outside Preferences; applying the preference changes nothing.
    renderOptimiser({ catalogue, states: { telemetry: applied, services: applied, keyboard_preset: applied } });
    const gauge = screen.getByTestId('score-gauge');
    expect(gauge.querySelector('.score-gauge-value')!.textContent).toBe('33%');
    expect(gauge.querySelector('[role="tooltip"]')!.textContent).toBe(
      'Optimisation Score2 of 6 tweaks appliedScore = tweaks applied ÷ total tweaks',
    );
  });

  it('runs a profile from its button, with the list length beside it: its tab, then its review', async () => {
    const rendered = renderOptimiser({ catalogue });
    const reviewed = () => {
      const dialog = rendered.dialog();
      return dialog.kind === 'review' ? dialog.review.ids.length : null;
    };
    expect(minimal().textContent).toBe('Minimal1');
    expect(recommended().textContent).toBe('Apply Recommended2');
    fireEvent.click(recommended());
    expect(rendered.store.get().ui.tab).toBe('recommended');
    await waitFor(() => expect(reviewed()).toBe(2));
    act(() => closeDialog(rendered.store));
    fireEvent.click(minimal());
    expect(rendered.store.get().ui.tab).toBe('minimal');
    await waitFor(() => expect(reviewed()).toBe(1));
  });

  it.each<[string, Partial<ScreenSetup>, boolean, boolean]>([
    // case, setup, Minimal disabled, Apply Recommended disabled
    ['nothing runs', {}, false, false],
    ['the Minimal list is empty', { states: { telemetry: applied } }, true, false],
    ['a batch runs', { applying: true }, true, true],
    ['the progress dialog is open', { progressOpen: true }, true, true],
  ])('profile buttons when %s', (_, setup, minimalOff, recommendedOff) => {
    renderOptimiser({ catalogue, ...setup });
    expect(minimal().disabled).toBe(minimalOff);
    expect(recommended().disabled).toBe(recommendedOff);
    expect(screen.queryByText('Applying…') !== null).toBe(setup.applying === true);
  });
});

describe('queue bar', () => {
  it('is hidden with nothing queued', () => {
    renderOptimiser({ catalogue });
    expect(screen.queryByTestId('queue-bar')).toBeNull();
  });

  it.each<[string, TweakStates, string, boolean]>([
    ['one', { telemetry: queued }, '1 queued optimisation ready to apply', false],
    ['two, one needing a reboot', { telemetry: queued, timer_resolution: queued }, '2 queued optimisations ready to apply', true],
  ])('counts %s and warns of reboots', (_, states, text, reboot) => {
    renderOptimiser({ catalogue, states });
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByText('Some queued tweaks require a reboot') !== null).toBe(reboot);
  });

  it('reviews the queued tweaks in batch order', async () => {
    const rendered = renderOptimiser({ catalogue, states: { timer_resolution: queued, telemetry: queued } });
    fireEvent.click(button('Apply 2 Queued'));
    await waitFor(() => expect(rendered.dialog()).toMatchObject({ kind: 'review', review: { ids: ['telemetry', 'timer_resolution'] } }));
  });

  it.each<[string, Partial<ScreenSetup>, string]>([
    ['a batch runs', { applying: true }, 'Applying…'],
    ['the progress dialog is open', { progressOpen: true }, 'Apply 1 Queued'],
  ])('cannot start while %s', (_, setup, label) => {
    renderOptimiser({ catalogue, states: { telemetry: queued }, ...setup });
    const apply = screen.getByTestId('queue-bar').querySelector('button')!;
    expect(apply.textContent).toBe(label);
    expect(apply.disabled).toBe(true);
  });
});

describe('update banner', () => {
  it.each<[string, ScreenSetup['updater'], string | null]>([
    ['no update', {}, null],
    ['an update found but not ready', { version: '0.2.0' }, null],
    ['an update ready', { version: '0.2.0', ready: true }, 'Update Now'],
    ['an install under way', { version: '0.2.0', installing: true }, 'Updating…'],
  ])('with %s', async (_, updater, buttonText) => {
    const rendered = renderOptimiser({ catalogue, updater });
    const banner = screen.queryByTestId('update-banner');
    if (buttonText === null) {
      expect(banner).toBeNull();
      return;
    }
    expect(banner!.textContent).toBe(`🚀v0.2.0 is available — includes the latest tweaks and improvements${buttonText}`);
    const install = banner!.querySelector('button')!;
    expect(install.disabled).toBe(buttonText === 'Updating…');
    if (!install.disabled) {
      fireEvent.click(install);
      await waitFor(() => expect(rendered.mock.callsOf('update_install')).toHaveLength(1));
    }
  });
});

describe('import selection', () => {
  /** Presses "Import selection" and picks a file in the browser's picker (the mock core is not a window). */
  async function importFile(text: string, name = 'office.json') {
    fireEvent.click(button('Import selection'));
    const input = (await screen.findByTestId('selection-file-input')) as HTMLInputElement;
    Object.defineProperty(input, 'files', { value: [new File([text], name)] });
    fireEvent.change(input);
  }

  it('hands the file to the core and queues what it read, reporting what this PC skips', async () => {
    const text = '{"format": "korvane-selection", "version": 1, "tweaks": []}';
    const rendered = renderOptimiser({
      catalogue,
      handlers: {
        read_selection: () => ({ tweaks: [{ id: 'telemetry' }, { id: 'keyboard_preset', option: 'uk' }, { id: 'nope' }] }),
      },
    });
    const { mock } = rendered;
    await importFile(text);
    expect(await screen.findByText('Selection imported')).toBeTruthy();
    expect(mock.callsOf('read_selection')).toEqual([{ text, name: 'office.json' }]);
    expect(screen.getByText('2 tweaks queued from office.json; 1 skipped:')).toBeTruthy();
    expect(screen.getByTestId('selection-skipped').textContent).toBe("nopethis Korvane's catalogue has no such tweak");
    expect(rendered.states().telemetry!.enabled).toBe(true);
    expect(rendered.options().keyboard_preset).toBe('uk');
  });

  it("shows the core's refusal as it worded it and queues nothing", async () => {
    const rendered = renderOptimiser({
      catalogue,
      states: { telemetry: queued },
      handlers: {
        read_selection: ({ name }) => {
          throw `${String(name)}:3: "version" is missing`;
        },
      },
    });
    await importFile('{\n"format": "korvane-selection",\n"tweaks": []}');
    expect((await screen.findByTestId('selection-error')).textContent).toBe('office.json:3: "version" is missing');
    expect(screen.getByText('This file cannot be imported')).toBeTruthy();
    expect(rendered.states().telemetry!.enabled).toBe(true);
  });
});
