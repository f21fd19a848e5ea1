import { act, fireEvent, screen, waitFor } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import type { SystemInfo } from '../../src/bridge/types';
import { DashboardScreen } from '../../src/screens/dashboard/DashboardScreen';
import { startBoost } from '../../src/store/machine';
import type { UpdaterSlice } from '../../src/store/store';
import type { TweakStates } from '../../src/tweaks/types';
import { renderWithStore, testStore } from '../support/app-store';
import { deferred, installMockBridge } from '../support/mock-bridge';
import { catalogue } from './optimiser-fixture';
import { applied, DESKTOP, queued } from './optimiser-harness';

// The dashboard over the real store and rules, with the optimiser's small catalogue: six eligible
// tweaks outside Preferences and one preference; Minimal is telemetry, Recommended adds Game DVR.
interface Setup {
  systemInfo?: SystemInfo | null;
  states?: TweakStates;
  applying?: boolean;
  progressOpen?: boolean;
  updater?: Partial<UpdaterSlice>;
  /** The launch's drift findings, read against the states. */
  drift?: Record<string, unknown[]>;
}

function renderDashboard(setup: Setup = {}) {
  const mock = installMockBridge(
    { start_game_monitor: () => null, update_install: () => null, app_quit: () => null },
    { catalogue },
  );
  const store = testStore({
    catalogue,
    states: setup.states,
    initial: {
      ui: setup.progressOpen
        ? { dialog: { kind: 'progress', progress: { phase: 'tweaks', total: 1, currentName: '', items: [] } } }
        : {},
      tweaks: { applying: setup.applying ?? false, ready: true, drift: (setup.drift ?? {}) as never },
      machine: { systemInfo: setup.systemInfo === undefined ? DESKTOP : setup.systemInfo },
      updater: { checked: true, ...setup.updater },
    },
  });
  if (setup.updater?.version) store.internals.updateHandle = { available: true, version: setup.updater.version };
  // As at launch: the monitor off and the game events heard.
  startBoost(store);
  renderWithStore(store, <DashboardScreen />);
  return { store, mock };
}

const ALL_APPLIED: TweakStates = {
  telemetry: applied,
  disable_game_dvr: applied,
  services: applied,
  timer_resolution: applied,
  storage_sense_setup: applied,
  disable_usb_suspend: applied,
};

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const cardText = (label: string) => screen.getByTestId(`system-${label}`).textContent;

describe('hero panel', () => {
  it.each<[string, TweakStates, string]>([
    ['every tweak applied', ALL_APPLIED, 'Optimised'],
    ['one left', { ...ALL_APPLIED, disable_usb_suspend: queued }, 'Ready'],
  ])('with %s the status chip reads "%s"', (_, states, status) => {
    renderDashboard({ states });
    expect(screen.getByTestId('status-chip').textContent).toBe(status);
  });

  it('feeds the gauge the score with applied and eligible counts, and sums them up in a line', () => {
    // Two of the six scored tweaks: 33 %; the preference counts among the seven eligible.
    renderDashboard({ states: { telemetry: applied, services: applied, keyboard_preset: applied, timer_resolution: queued } });
    const gauge = screen.getByTestId('score-gauge');
    expect(gauge.getAttribute('aria-valuenow')).toBe('33');
    expect(gauge.querySelector('[role="tooltip"]')!.textContent).toContain('3 of 7 tweaks applied');
    expect(screen.getByText('7 tweaks')).toBeTruthy();
    expect(screen.getByTestId('dash-summary').textContent).toBe(
      'One-click PC optimisation. 3 applied, 1 queued, 7 compatible tweaks available.',
    );
  });

  it('runs a profile from its button: the optimiser on its tab, and the review of its list', async () => {
    const { store } = renderDashboard();
    fireEvent.click(button('Recommended 2'));
    expect(store.get().ui).toMatchObject({ screen: 'optimiser', tab: 'recommended' });
    await waitFor(() =>
      expect(store.get().ui.dialog).toMatchObject({ kind: 'review', review: { ids: ['telemetry', 'disable_game_dvr'] } }),
    );
  });

  it.each<[string, Setup, string, boolean, string, boolean]>([
    // case, setup, Minimal text and disabled, Recommended text and disabled
    ['the Minimal list is empty', { states: { telemetry: applied } }, 'Minimal done', true, 'Recommended 1', false],
    ['both lists are empty', { states: { telemetry: applied, disable_game_dvr: applied } }, 'Minimal done', true, 'Recommended done', true],
    ['a batch runs', { applying: true }, 'Minimal 1', true, 'Recommended 2', true],
    ['the progress dialog is open', { progressOpen: true }, 'Minimal 1', true, 'Recommended 2', true],
  ])('profile buttons when %s', (_, setup, minimal, minimalOff, recommended, recommendedOff) => {
    renderDashboard(setup);
    expect(button(minimal).disabled).toBe(minimalOff);
    expect(button(recommended).disabled).toBe(recommendedOff);
  });
});

describe('system cards', () => {
  const laptop: SystemInfo = {
    ...DESKTOP,
    cpu_brand: 'AMD Ryzen 7 7800X3D 8-Core Processor',
    cpu_cores: 16,
    used_memory_gb: 10.04,
    total_memory_gb: 31.75,
    gpu_name: 'NVIDIA GeForce RTX 4080 Laptop GPU',
    battery_present: true,
  };

  it.each<[string, SystemInfo | null, string, string, string]>([
    // case, system information, CPU card, Memory card, GPU card
    ['no system information', null, 'CPUScanning', 'MemoryScanningCurrent system usage', 'GPUScanningDesktop profile'],
    [
      'a described laptop',
      laptop,
      'CPUAMD Ryzen 7 7800X3D16 logical cores',
      'Memory10.0 / 31.8 GBCurrent system usage',
      'GPUNVIDIA GeForce RTX 4080 Laptop GPULaptop detected',
    ],
    [
      'empty names on a desktop',
      { ...DESKTOP, cpu_brand: '  ', gpu_name: '', cpu_cores: 8 },
      'CPUScanning8 logical cores',
      'Memory10.0 / 32.0 GBCurrent system usage',
      'GPUScanningDesktop profile',
    ],
  ])('with %s', (_, systemInfo, cpu, memory, gpu) => {
    renderDashboard({ systemInfo });
    expect([cardText('cpu'), cardText('memory'), cardText('gpu')]).toEqual([cpu, memory, gpu]);
  });
});

describe('update notices', () => {
  it.each<[string, Partial<UpdaterSlice>, string | null]>([
    ['no update', {}, null],
    ['an update installing', { version: '0.2.0', installing: true }, 'Installing v0.2.0. Korvane will restart automatically.'],
    ['a failed install', { version: '0.2.0', ready: true }, 'Auto-update needs attention. v0.2.0 can be installed manually below.'],
  ])('with %s', (_, updater, text) => {
    renderDashboard({ updater });
    expect(screen.queryByTestId('update-notice')?.textContent?.replace('Install update', '') ?? null).toBe(text);
  });

  it('offers the manual install under the failed-install notice', async () => {
    const { mock } = renderDashboard({ updater: { version: '0.2.0', ready: true } });
    fireEvent.click(button('Install update'));
    await waitFor(() => expect(mock.callsOf('update_install')).toHaveLength(1));
  });
});

describe('drift notice', () => {
  it.each<[string, Setup, string | null]>([
    ['nothing drifted', { drift: {}, states: { telemetry: applied } }, null],
    ['one drifted', { drift: { telemetry: [{}] }, states: { telemetry: applied } }, '⚠ 1 applied tweak was changed back by Windows since Korvane applied it.'],
    // A tweak undone since the launch no longer counts.
    [
      'two drifted, one undone since',
      {
        drift: { telemetry: [{}], services: [{}], timer_resolution: [{}] },
        states: { telemetry: applied, services: applied, timer_resolution: queued },
      },
      '⚠ 2 applied tweaks were changed back by Windows since Korvane applied them.',
    ],
  ])('with %s', (_, setup, text) => {
    renderDashboard(setup);
    expect(screen.queryByTestId('drift-notice')?.querySelector('p')?.textContent ?? null).toBe(text);
  });

  it('leads to Recovery', () => {
    const { store } = renderDashboard({ drift: { telemetry: [{}] }, states: { telemetry: applied } });
    fireEvent.click(button('Review in Recovery'));
    expect(store.get().ui.screen).toBe('recovery');
  });
});

describe('Game Boost card', () => {
  const line = () => screen.getByTestId('boost-line').textContent;

  it('runs a boost and reports what it freed', async () => {
    const trim = deferred();
    const { mock } = renderDashboard();
    mock.handle({ free_system_ram: () => trim.promise });
    expect(line()).toBe('Trim memory now or enable Auto Boost.');
    expect(screen.queryByTestId('boost-message')).toBeNull();

    fireEvent.click(button('Run Boost'));
    expect(button('Boosting...').disabled).toBe(true);
    trim.resolve({ before_used_gb: 10, after_used_gb: 9.5, freed_gb: 0.5, processes_trimmed: 37 });
    await waitFor(() => expect(screen.getByTestId('boost-message').textContent).toBe('Game Boost: freed 512 MB from 37 processes'));
    expect(button('Run Boost').disabled).toBe(false);
  });

  it('switched on before the game list arrives, starts watching when it arrives', async () => {
    const { store, mock } = renderDashboard();
    fireEvent.click(button('Auto Boost'));
    expect(button('Auto On').getAttribute('aria-pressed')).toBe('true');
    expect(line()).toBe('Auto Boost is watching for supported games.');
    expect(mock.callsOf('start_game_monitor')).toEqual([]);

    act(() => store.update('service', { games: { 'game.exe': { name: 'Test Game' }, 'cs2.exe': {} } }));
    await waitFor(() => expect(mock.callsOf('start_game_monitor')).toEqual([{ games: ['game.exe', 'cs2.exe'] }]));
  });

  it('names the running game, and forgets it at once when switched off', async () => {
    const { mock } = renderDashboard();
    mock.handle({ free_system_ram: () => ({ before_used_gb: 8, after_used_gb: 7, freed_gb: 1, processes_trimmed: 12 }) });
    fireEvent.click(button('Auto Boost'));
    act(() => mock.emit('game-started', { name: 'game.exe', pid: 7 }));
    expect(line()).toBe('Watching game.exe.');
    await waitFor(() =>
      expect(screen.getByTestId('boost-message').textContent).toBe('Game Boost active: game.exe: freed 1024 MB from 12 processes'),
    );

    const stops = mock.callsOf('stop_game_monitor').length;
    fireEvent.click(button('Auto On'));
    expect(line()).toBe('Trim memory now or enable Auto Boost.');
    expect(mock.callsOf('stop_game_monitor')).toHaveLength(stops + 1);
  });
});
