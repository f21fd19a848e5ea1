import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import type { MockHandler } from '../../src/bridge/transports/mock';
import { SettingsScreen } from '../../src/screens/settings/SettingsScreen';
import type { UpdaterSlice as UpdateState } from '../../src/store/store';
import { renderWithStore, testStore } from '../support/app-store';
import { installMockBridge } from '../support/mock-bridge';
import { catalogue } from './optimiser-fixture';
import { applied, DESKTOP } from './optimiser-harness';

const SITE = 'https://korvane.example/';

function renderSettings(
  update: Partial<UpdateState> = {},
  site: unknown = SITE,
  recorded = false,
  handlers: Record<string, MockHandler> = {},
) {
  const mock = installMockBridge({
    website_url: () => site,
    open_url: ({ url }) => {
      if (url === 'https://broken.example/') throw 'The address could not be opened: no handler';
      return null;
    },
    get_usage_ping_setting: () => ({ enabled: true }),
    update_install: () => null,
    app_quit: () => null,
    ...handlers,
  }, { recorded, catalogue });
  const store = testStore({
    catalogue,
    // Two of the seven eligible tweaks applied.
    states: { telemetry: applied, services: applied },
    initial: { machine: { systemInfo: DESKTOP }, updater: { checked: true, ...update } },
  });
  if (update.version) store.internals.updateHandle = { available: true, version: update.version };
  renderWithStore(store, <SettingsScreen />);
  const toasts = () => store.get().ui.toasts.map(({ msg, type }) => [msg, type]);
  return { mock, toasts };
}

const button = (name: RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('settings: app updates', () => {
  it.each([
    // state, pill, pill lit, button, pressable
    ['no update', {}, 'Up to date', false, 'No update available', false],
    ['installing', { installing: true, version: '0.1.80' }, 'Installing update', true, 'Updating...', false],
    ['ready after a failed install', { ready: true, version: '0.1.80' }, 'Update v0.1.80 available', true, 'Install update', true],
  ] as const)('%s', async (_, update, pill, lit, label, pressable) => {
    const { mock } = renderSettings(update);
    const shown = screen.getByTestId('update-pill');
    expect(shown.textContent).toBe(pill);
    expect(shown.classList.contains('settings-pill-lit')).toBe(lit);
    const installButton = button(/updat/i);
    expect(installButton.textContent).toBe(label);
    expect(installButton.disabled).toBe(!pressable);
    fireEvent.click(installButton);
    if (pressable) await waitFor(() => expect(mock.callsOf('update_install')).toHaveLength(1));
    else expect(mock.callsOf('update_install')).toHaveLength(0);
  });
});

describe('settings: tiles and facts', () => {
  it.each([
    ['no restore point', false, 'Created before tweaks', ''],
    ['a restore point the core records', true, 'Recorded', 'tone-lime'],
  ])('with %s', async (_, recorded, restore, tone) => {
    renderSettings({}, SITE, recorded);
    await screen.findByText(restore);
    const tiles = screen.getAllByTestId('settings-tile').map((tile) => tile.textContent);
    expect(tiles).toEqual(['Optimisations applied2 / 7', `Restore point${restore}`, 'Launch checksUpdates, scans, usage ping']);
    expect(screen.getByText(restore).className.trim()).toBe(`settings-tile-value ${tone}`.trim());
    expect(screen.getByText('Korvane v0.1.79')).toBeTruthy();
    expect((await screen.findByText(SITE)).className).toContain('tone-lime');
    expect(screen.getByText('Registry safety')).toBeTruthy();
  });
});

describe('settings: the usage ping', () => {
  const pingSwitch = () => screen.getByRole('switch', { name: 'Usage ping' }) as HTMLButtonElement;
  const launchChecks = () => screen.getAllByTestId('settings-tile')[2]!.textContent;

  it('says what is sent, field by field, and no longer claims anonymity', () => {
    renderSettings();
    const text = screen.getByText(/^Once per launch Korvane sends/).textContent!;
    for (const field of [
      'app version',
      'random machine identifier',
      'processor',
      'core count',
      'memory size',
      'graphics adapter',
      'motherboard',
      'Windows version',
      'laptop',
      "one-way hash of the computer's name",
      'ids of the tweaks applied',
      'Switched off, nothing is sent.',
    ]) {
      expect(text).toContain(field);
    }
    expect(screen.queryByText(/no personal data/i)).toBeNull();
    expect(screen.queryByText(/anonymous/i)).toBeNull();
  });

  it('turns the ping off and on through the core, showing what the core answers', async () => {
    let stored = true;
    const { mock } = renderSettings({}, SITE, false, {
      get_usage_ping_setting: () => ({ enabled: stored }),
      set_usage_ping_setting: ({ enabled }) => {
        stored = enabled === true;
        return { enabled: stored };
      },
    });
    await waitFor(() => expect(pingSwitch().getAttribute('aria-checked')).toBe('true'));
    expect(screen.getByTestId('usage-ping-state').textContent).toBe('On');

    fireEvent.click(pingSwitch());
    fireEvent.click(pingSwitch()); // a second press while the first is on its way is not sent
    await waitFor(() => expect(pingSwitch().getAttribute('aria-checked')).toBe('false'));
    expect(screen.getByTestId('usage-ping-state').textContent).toBe('Off');
    expect(launchChecks()).toBe('Launch checksUpdates, scans');

    fireEvent.click(pingSwitch());
    await waitFor(() => expect(pingSwitch().getAttribute('aria-checked')).toBe('true'));
    expect(mock.callsOf('set_usage_ping_setting')).toEqual([{ enabled: false }, { enabled: true }]);
  });

  it('shows why the core refused, and the switch stays as the core has it', async () => {
    const refusal = 'The usage ping setting could not be saved: Cannot open/create SOFTWARE\\Korvane\\Telemetry: Access is denied.';
    const { toasts } = renderSettings({}, SITE, false, {
      set_usage_ping_setting: () => {
        throw refusal;
      },
    });
    await waitFor(() => expect(pingSwitch().disabled).toBe(false));
    fireEvent.click(pingSwitch());
    await waitFor(() => expect(toasts()).toEqual([[refusal, 'error']]));
    expect(pingSwitch().getAttribute('aria-checked')).toBe('true');
    expect(pingSwitch().disabled).toBe(false);
  });

  it('offers no switch while the core has not said how it is set', async () => {
    const { mock } = renderSettings({}, SITE, false, {
      get_usage_ping_setting: () => {
        throw 'get_usage_ping_setting failed: no registry';
      },
    });
    await waitFor(() => expect(mock.callsOf('get_usage_ping_setting')).toHaveLength(1));
    fireEvent.click(pingSwitch());
    expect(pingSwitch().disabled).toBe(true);
    expect(mock.callsOf('set_usage_ping_setting')).toEqual([]);
  });
});

describe('settings: the vendor site', () => {
  it.each([
    ['with a trailing slash', SITE, 'https://korvane.example/discord'],
    ['without one', 'https://korvane.example', 'https://korvane.example/discord'],
  ])('opens the site and its Discord page, %s', async (_, site, discord) => {
    const { mock } = renderSettings({}, site);
    await waitFor(() => expect(button(/open website/i).disabled).toBe(false));
    fireEvent.click(button(/open website/i));
    fireEvent.click(button(/discord/i));
    await waitFor(() => expect(mock.callsOf('open_url')).toEqual([{ url: site }, { url: discord }]));
    expect(mock.callsOf('website_url')).toEqual([{}]);
  });

  it('offers no link until the core names the site, and offers to copy an address that did not open', async () => {
    const { mock } = renderSettings({}, 'https://broken.example/');
    expect(button(/open website/i).disabled).toBe(true);
    expect(button(/discord/i).disabled).toBe(true);
    await waitFor(() => expect(button(/open website/i).disabled).toBe(false));
    fireEvent.click(button(/open website/i));
    const dialog = await screen.findByRole('dialog', { name: 'Open in your browser' });
    expect(dialog.textContent).toContain('The address could not be opened: no handler');
    expect((screen.getByRole('textbox', { name: 'Address' }) as HTMLInputElement).value).toBe('https://broken.example/');
    expect(mock.callsOf('open_url')).toHaveLength(1);
  });
});
