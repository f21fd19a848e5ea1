import { act, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { overlayText, type LaunchFlags } from '../../src/app/launch/launch-flags';
import { App } from '../../src/app/App';
import type { Catalogue } from '../../src/catalogue/types';
import { SELECTIONS_KEY } from '../../src/tweaks/states';
import { deferred, installMockBridge } from '../support/mock-bridge';

const DONE: LaunchFlags = {
  updateInstalling: false,
  updateVersion: '',
  updateChecked: true,
  catalogueLoaded: true,
  storeReady: true,
  systemInfoDone: true,
  laptopDone: true,
};

describe('launch overlay texts', () => {
  it.each<[string, Partial<LaunchFlags>, string, string]>([
    ['an install, over everything else', { updateInstalling: true, updateVersion: '0.2.0', updateChecked: false, storeReady: false }, 'Updating Korvane', 'Installing v0.2.0. Korvane will restart automatically.'],
    ['an install of an unnamed version', { updateInstalling: true }, 'Updating Korvane', 'Installing the latest update. Korvane will restart automatically.'],
    ['the update check before the scan', { updateChecked: false, storeReady: false }, 'Checking for updates', 'Making sure you have the newest fixes before the app opens.'],
    ['the catalogue before the system information', { catalogueLoaded: false, storeReady: false, systemInfoDone: false }, 'Scanning optimisations', 'Checking applied tweaks and queue state.'],
    ['the scan', { storeReady: false }, 'Scanning optimisations', 'Checking applied tweaks and queue state.'],
    ['the system information', { systemInfoDone: false }, 'Scanning your PC', 'Reading CPU, GPU, memory, laptop, and compatibility details.'],
    ['the laptop check', { laptopDone: false }, 'Scanning your PC', 'Reading CPU, GPU, memory, laptop, and compatibility details.'],
    ['nothing left', {}, 'Opening Korvane', 'Ready.'],
  ])('waiting on %s', (_, flags, title, detail) => {
    expect(overlayText({ ...DONE, ...flags })).toEqual({ title, detail });
  });
});

const overlay = () => screen.getByTestId('launch-overlay');
const overlayTitle = () => overlay().querySelector('h1')!.textContent;

describe('launch sequence', () => {
  it('starts the launch tasks in order and pings with the applied tweaks once the scan is done', async () => {
    const catalogue = { a: entry('A'), b: entry('B') } as Catalogue;
    const mock = installMockBridge({}, { catalogue, applied: ['b'] });
    render(<App />);
    await waitFor(() => expect(overlay().dataset.state).toBe('lifted'));
    // The refresh and the scan follow the core's catalogue. (The dashboard asks for its live load
    // on its own, once a second.)
    expect(mock.calls.map((c) => c.cmd).filter((cmd) => cmd !== 'get_live_stats')).toEqual([
      'get_catalogue',
      'load_log',
      'update_check',
      'is_laptop',
      'get_system_info',
      'fetch_tweak_stats',
      'fetch_games',
      'stop_game_monitor',
      'refresh_catalogue',
      'launch_scan',
      'send_telemetry_ping',
    ]);
    expect(mock.callsOf('send_telemetry_ping')).toEqual([{ appliedTweaks: ['b'] }]);
    // Input suppression is one of the launch tasks.
    expect(fireEvent.contextMenu(document.body)).toBe(false);
    expect(fireEvent.keyDown(document.body, { key: 'F12' })).toBe(false);
  });

  it('waits for the core\'s catalogue before the scan, and opens on it', async () => {
    const read = deferred();
    const mock = installMockBridge({ get_catalogue: () => read.promise }, { applied: ['b'] });
    render(<App />);
    await waitFor(() => expect(overlayTitle()).toBe('Scanning optimisations'));
    expect(mock.callsOf('launch_scan')).toEqual([]);
    expect(overlay().dataset.state).toBe('shown');

    read.resolve({ version: 1, source: 'built-in', tweaks: { a: entry('A'), b: entry('B') } });
    await waitFor(() => expect(overlay().dataset.state).toBe('lifted'));
    expect(mock.callsOf('send_telemetry_ping')).toEqual([{ appliedTweaks: ['b'] }]);
    expect(screen.getByTestId('badge-recovery').textContent).toBe('1');
  });

  it('takes the battery-costly tweaks off the saved queue on a laptop and keeps the rest, even when the catalogue comes last', async () => {
    localStorage.setItem(SELECTIONS_KEY, JSON.stringify({ usb: true, plain: true }));
    const read = deferred();
    const mock = installMockBridge({ get_catalogue: () => read.promise, is_laptop: () => true });
    render(<App />);
    await waitFor(() => expect(mock.callsOf('is_laptop')).toHaveLength(1));
    await act(async () => {
      read.resolve({ version: 1, source: 'built-in', tweaks: { usb: entry('USB', { laptop_warning: 'Drains the battery.' }), plain: entry('Plain') } });
    });
    await waitFor(() => expect(JSON.parse(localStorage.getItem(SELECTIONS_KEY)!)).toEqual({ usb: false, plain: true }));
  });

  it('follows the flags and lifts only when every launch task is done, even when requests fail', async () => {
    const systemInfo = deferred();
    installMockBridge({
      get_system_info: () => systemInfo.promise,
      is_laptop: () => {
        throw 'laptop check failed';
      },
    });
    render(<App />);

    await waitFor(() => expect(overlayTitle()).toBe('Scanning your PC'));
    expect(overlay().dataset.state).toBe('shown');

    systemInfo.reject('inventory failed');
    await waitFor(() => expect(overlay().dataset.state).toBe('lifted'));
    expect(overlayTitle()).toBe('Opening Korvane');
    expect(overlay().querySelector('p')!.textContent).toBe('Ready.');
    // It fades out first, then leaves the layout so that its animations end.
    expect(overlay().classList.contains('launch-overlay-gone')).toBe(false);
    await waitFor(() => expect(overlay().classList.contains('launch-overlay-gone')).toBe(true));
  });

  it('lifts without waiting for the usage ping, which leaves once, after the scan, with what is applied', async () => {
    const ping = deferred();
    const catalogue = { a: entry('A'), b: entry('B') } as Catalogue;
    const mock = installMockBridge({ send_telemetry_ping: () => ping.promise }, { catalogue, applied: ['a'] });
    render(<App />);
    await waitFor(() => expect(overlay().dataset.state).toBe('lifted'));
    expect(overlayTitle()).toBe('Opening Korvane');
    const order = mock.calls.map(({ cmd }) => cmd);
    expect(order.indexOf('send_telemetry_ping')).toBeGreaterThan(order.indexOf('launch_scan'));
    expect(mock.callsOf('send_telemetry_ping')).toEqual([{ appliedTweaks: ['a'] }]);
    // Later changes to what is applied send no second ping.
    fireEvent.click(screen.getByRole('button', { name: /^Recovery/ }));
    fireEvent.click(await screen.findByRole('button', { name: 'Undo' }));
    await waitFor(() => expect(mock.callsOf('undo_tweak')).toHaveLength(1));
    ping.resolve(null);
    expect(mock.callsOf('send_telemetry_ping')).toHaveLength(1);
  });

  it('stays up with the update texts while an update installs, then quits and leaves the relaunch to the installer', async () => {
    const install = deferred();
    const mock = installMockBridge({
      update_check: () => ({ available: true, version: '0.2.0' }),
      update_install: () => install.promise,
      app_quit: () => null,
      app_restart: () => null,
    });
    render(<App />);
    await waitFor(() => expect(overlayTitle()).toBe('Updating Korvane'));
    expect(overlay().querySelector('p')!.textContent).toBe('Installing v0.2.0. Korvane will restart automatically.');
    expect(mock.callsOf('app_quit')).toHaveLength(0);

    install.resolve(null);
    await waitFor(() => expect(mock.callsOf('app_quit')).toHaveLength(1));
    // A restart of its own would start a second instance beside the one the installer started.
    expect(mock.callsOf('app_restart')).toHaveLength(0);
    expect(overlay().dataset.state).toBe('shown');
  });

  it('lets the page open after a failed install and says so once', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    installMockBridge({
      update_check: () => ({ available: true, version: '0.2.0' }),
      update_install: () => {
        throw 'signature check failed';
      },
    });
    render(<App />);
    await waitFor(() => expect(overlay().dataset.state).toBe('lifted'));
    expect(screen.getAllByRole('status').map((t) => t.textContent)).toEqual([
      'Auto-update failed. You can update manually.',
    ]);
    expect(consoleError).toHaveBeenCalledWith('[updater] auto update failed:', 'signature check failed');
  });

  it('quits after a manual install that succeeds, without a restart of its own', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let installs = 0;
    const mock = installMockBridge({
      update_check: () => ({ available: true, version: '0.2.0' }),
      update_install: () => {
        if (++installs === 1) throw 'signature check failed';
        return null;
      },
      app_quit: () => null,
      app_restart: () => null,
    });
    render(<App />);
    await waitFor(() => expect(overlay().dataset.state).toBe('lifted'));
    expect(mock.callsOf('app_quit')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Install update' }));
    await waitFor(() => expect(mock.callsOf('app_quit')).toHaveLength(1));
    expect(mock.callsOf('update_install')).toHaveLength(2);
    expect(mock.callsOf('app_restart')).toHaveLength(0);
  });

  it('shows nothing when the check itself fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    installMockBridge({
      update_check: () => {
        throw 'no connection';
      },
    });
    render(<App />);
    await waitFor(() => expect(overlay().dataset.state).toBe('lifted'));
    expect(screen.queryAllByRole('status')).toEqual([]);
  });
});

function entry(name: string, more: Record<string, unknown> = {}) {
  return { name, description: '', category: 'privacy', tags: [], impact: 'low', risk: 'safe', compatibility: 'all', requires_admin: false, ...more };
}
