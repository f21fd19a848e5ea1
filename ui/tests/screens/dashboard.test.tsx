import { act, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { useEffect, useState } from 'preact/hooks';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SystemInfo } from '../../src/bridge/types';
import { DashboardScreen } from '../../src/screens/DashboardScreen';
import { AppContext, type AppServices } from '../../src/shell/app-context';
import { useGameBoost } from '../../src/shell/state/use-game-boost';
import type { Updater } from '../../src/shell/state/use-updater';
import type { TweakRules } from '../../src/tweaks/use-rules';
import { deferred, installMockBridge } from '../support/mock-bridge';
import { DESKTOP } from './optimizer-harness';

// The dashboard computes nothing: its figures are given here as the rules would give them. The
// Game Boost state is the real one, over the mock core.
interface Setup {
  systemInfo?: SystemInfo | null;
  score?: number;
  applied?: number;
  eligible?: number;
  queued?: number;
  minimal?: number;
  recommended?: number;
  applying?: boolean;
  progressOpen?: boolean;
  updater?: Partial<Updater>;
  /** The launch's drift findings and the states they are read against. */
  drift?: Record<string, unknown[]>;
  states?: Record<string, { enabled: boolean; status: string }>;
}

const ids = (prefix: string, count: number) => Array.from({ length: count }, (_, index) => `${prefix}${index}`);

function renderDashboard(setup: Setup = {}) {
  const runProfile = vi.fn(async () => {});
  const install = vi.fn(async () => {});
  const showToast = vi.fn();
  const setScreen = vi.fn();
  const live = {} as { setGames(games: Record<string, unknown>): void };
  const eligible = setup.eligible ?? 40;
  const rules = {
    score: { score: setup.score ?? 25, applied: 0, total: 0 },
    appliedEligible: setup.applied ?? 10,
    eligible: ids('tweak', eligible),
    queued: ids('queued', setup.queued ?? 0),
    profiles: { minimal: ids('min', setup.minimal ?? 12), recommended: ids('rec', setup.recommended ?? 30) },
  } as unknown as TweakRules;

  function Harness() {
    const [games, setGames] = useState<Record<string, unknown>>({});
    live.setGames = setGames;
    const boost = useGameBoost(showToast, games);
    // As at launch: the monitor off and the game events heard.
    useEffect(() => boost.start(), []);
    const services = {
      showToast,
      store: { applying: setup.applying ?? false, drift: setup.drift ?? {}, states: setup.states ?? {} },
      setScreen,
      rules,
      flows: { runProfile, progressOpen: setup.progressOpen ?? false },
      machine: { systemInfo: setup.systemInfo === undefined ? DESKTOP : setup.systemInfo },
      boost,
      updater: { version: '', checked: true, installing: false, ready: false, install, ...setup.updater },
    } as unknown as AppServices;
    return (
      <AppContext.Provider value={services}>
        <DashboardScreen />
      </AppContext.Provider>
    );
  }

  render(<Harness />);
  return { runProfile, install, showToast, setScreen, setGames: (games: Record<string, unknown>) => act(() => live.setGames(games)) };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const cardText = (label: string) => screen.getByTestId(`system-${label}`).textContent;

describe('hero panel', () => {
  it.each([
    [100, 'Optimised'],
    [99, 'Ready'],
  ])('with the score at %i the status chip reads "%s"', (score, status) => {
    renderDashboard({ score });
    expect(screen.getByTestId('status-chip').textContent).toBe(status);
  });

  it('feeds the gauge the score with applied and eligible counts, and sums them up in a line', () => {
    renderDashboard({ score: 20, applied: 5, queued: 3, eligible: 40 });
    const gauge = screen.getByTestId('score-gauge');
    expect(gauge.getAttribute('aria-valuenow')).toBe('20');
    expect(gauge.querySelector('[role="tooltip"]')!.textContent).toContain('5 of 40 tweaks applied');
    expect(screen.getByText('40 tweaks')).toBeTruthy();
    expect(screen.getByTestId('dash-summary').textContent).toBe(
      'One-click PC optimisation. 5 applied, 3 queued, 40 compatible tweaks available.',
    );
  });

  it('runs a profile from its button', () => {
    const { runProfile } = renderDashboard({ minimal: 12, recommended: 30 });
    fireEvent.click(button('Recommended 30'));
    expect(runProfile).toHaveBeenCalledWith('recommended');
    fireEvent.click(button('Minimal 12'));
    expect(runProfile).toHaveBeenLastCalledWith('minimal');
  });

  it.each<[string, Setup, string, boolean, string, boolean]>([
    // case, setup, Minimal text and disabled, Recommended text and disabled
    ['the Minimal list is empty', { minimal: 0 }, 'Minimal done', true, 'Recommended 30', false],
    ['both lists are empty', { minimal: 0, recommended: 0 }, 'Minimal done', true, 'Recommended done', true],
    ['a batch runs', { applying: true }, 'Minimal 12', true, 'Recommended 30', true],
    ['the progress dialog is open', { progressOpen: true }, 'Minimal 12', true, 'Recommended 30', true],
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
  it.each<[string, Partial<Updater>, string | null]>([
    ['no update', {}, null],
    ['an update installing', { version: '0.2.0', installing: true }, 'Installing v0.2.0. Korvane will restart automatically.'],
    ['a failed install', { version: '0.2.0', ready: true }, 'Auto-update needs attention. v0.2.0 can be installed manually below.'],
  ])('with %s', (_, updater, text) => {
    renderDashboard({ updater });
    expect(screen.queryByTestId('update-notice')?.textContent?.replace('Install update', '') ?? null).toBe(text);
  });

  it('offers the manual install under the failed-install notice', () => {
    const { install } = renderDashboard({ updater: { version: '0.2.0', ready: true } });
    fireEvent.click(button('Install update'));
    expect(install).toHaveBeenCalledOnce();
  });
});

describe('drift notice', () => {
  const applied = { enabled: true, status: 'applied' };
  it.each<[string, Setup, string | null]>([
    ['nothing drifted', { drift: {}, states: { a: applied } }, null],
    ['one drifted', { drift: { a: [{}] }, states: { a: applied } }, '⚠ 1 applied tweak was changed back by Windows since Korvane applied it.'],
    // A tweak undone since the launch no longer counts.
    [
      'two drifted, one undone since',
      { drift: { a: [{}], b: [{}], c: [{}] }, states: { a: applied, b: applied, c: { enabled: false, status: 'idle' } } },
      '⚠ 2 applied tweaks were changed back by Windows since Korvane applied them.',
    ],
  ])('with %s', (_, setup, text) => {
    renderDashboard(setup);
    expect(screen.queryByTestId('drift-notice')?.querySelector('p')?.textContent ?? null).toBe(text);
  });

  it('leads to Recovery', () => {
    const { setScreen } = renderDashboard({ drift: { a: [{}] }, states: { a: { enabled: true, status: 'applied' } } });
    fireEvent.click(button('Review in Recovery'));
    expect(setScreen).toHaveBeenCalledWith('recovery');
  });
});

describe('Game Boost card', () => {
  let mock: ReturnType<typeof installMockBridge>;
  beforeEach(() => {
    mock = installMockBridge({ start_game_monitor: () => null });
  });
  const line = () => screen.getByTestId('boost-line').textContent;

  it('runs a boost and reports what it freed', async () => {
    const trim = deferred();
    mock.handle({ free_system_ram: () => trim.promise });
    renderDashboard();
    expect(line()).toBe('Trim memory now or enable Auto Boost.');
    expect(screen.queryByTestId('boost-message')).toBeNull();

    fireEvent.click(button('Run Boost'));
    expect(button('Boosting...').disabled).toBe(true);
    trim.resolve({ before_used_gb: 10, after_used_gb: 9.5, freed_gb: 0.5, processes_trimmed: 37 });
    await waitFor(() => expect(screen.getByTestId('boost-message').textContent).toBe('Game Boost: freed 512 MB from 37 processes'));
    expect(button('Run Boost').disabled).toBe(false);
  });

  it('switched on before the game list arrives, starts watching when it arrives', async () => {
    const { setGames } = renderDashboard();
    fireEvent.click(button('Auto Boost'));
    expect(button('Auto On').getAttribute('aria-pressed')).toBe('true');
    expect(line()).toBe('Auto Boost is watching for supported games.');
    expect(mock.callsOf('start_game_monitor')).toEqual([]);

    setGames({ 'game.exe': { name: 'Test Game' }, 'cs2.exe': {} });
    await waitFor(() => expect(mock.callsOf('start_game_monitor')).toEqual([{ games: ['game.exe', 'cs2.exe'] }]));
  });

  it('names the running game, and forgets it at once when switched off', async () => {
    mock.handle({ free_system_ram: () => ({ before_used_gb: 8, after_used_gb: 7, freed_gb: 1, processes_trimmed: 12 }) });
    renderDashboard();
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
