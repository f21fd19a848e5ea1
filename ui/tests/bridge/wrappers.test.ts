import { describe, expect, it } from 'vitest';
import * as bridge from '../../src/bridge';
import { installMockBridge } from '../support/mock-bridge';

// The argument keys are the contract with the core: a wrong key is refused there. No definition
// travels: the core resolves every tweak from its id and option.
describe('typed wrappers send the names and argument keys the core reads', () => {
  it.each([
    ['get_catalogue', () => bridge.getCatalogue(), {}],
    ['refresh_catalogue', () => bridge.refreshCatalogue(), {}],
    ['get_applied_tweaks', () => bridge.getAppliedTweaks(), {}],
    ['get_stale_tweaks', () => bridge.getStaleTweaks(['a', 'b']), { items: [{ id: 'a' }, { id: 'b' }] }],
    ['restore_deprecated_tweaks', () => bridge.restoreDeprecatedTweaks(), {}],
    ['launch_scan', () => bridge.launchScan(), {}],
    ['apply_tweak', () => bridge.applyTweak('a'), { tweakId: 'a' }],
    ['apply_tweak', () => bridge.applyTweak('a', 'au'), { tweakId: 'a', option: 'au' }],
    ['undo_tweak', () => bridge.undoTweak('a'), { tweakId: 'a' }],
    [
      'apply_tweaks_batch',
      () => bridge.applyTweaksBatch([{ id: 'a' }, { id: 'b', option: 'uk' }]),
      { items: [{ id: 'a' }, { id: 'b', option: 'uk' }], restorePoint: 'make' },
    ],
    ['apply_tweaks_batch', () => bridge.applyTweaksBatch([{ id: 'a' }], 'skip'), { items: [{ id: 'a' }], restorePoint: 'skip' }],
    ['undo_tweaks_batch', () => bridge.undoTweaksBatch(['a']), { items: [{ id: 'a' }] }],
    ['get_change_journal', () => bridge.getChangeJournal(), {}],
    ['restore_previous_values', () => bridge.restorePreviousValues('a'), { tweakId: 'a' }],
    ['check_drift', () => bridge.checkDrift([{ id: 'a', option: 'uk' }]), { items: [{ id: 'a', option: 'uk' }] }],
    ['preview_tweaks', () => bridge.previewTweaks([{ id: 'a' }]), { items: [{ id: 'a' }] }],
    ['read_selection', () => bridge.readSelection('{}', 'office.json'), { text: '{}', name: 'office.json' }],
    ['is_restore_point_recorded', () => bridge.isRestorePointRecorded(), {}],
    ['get_system_info', () => bridge.getSystemInfo(), {}],
    ['get_live_stats', () => bridge.getLiveStats(), {}],
    ['is_elevated', () => bridge.isElevated(), {}],
    ['is_laptop', () => bridge.isLaptop(), {}],
    ['free_system_ram', () => bridge.freeSystemRam(), {}],
    ['clear_temp_files', () => bridge.clearTempFiles(), {}],
    ['restart_explorer', () => bridge.restartExplorer(), {}],
    ['create_restore_point', () => bridge.createRestorePoint(), {}],
    ['get_restore_points', () => bridge.getRestorePoints(), {}],
    ['run_system_restore', () => bridge.runSystemRestore(12), { sequenceNumber: 12 }],
    ['list_startup_programs', () => bridge.listStartupPrograms(), {}],
    ['set_startup_enabled', () => bridge.setStartupEnabled('Steam', 'HKCU', false), { name: 'Steam', hive: 'HKCU', enabled: false }],
    ['start_game_monitor', () => bridge.startGameMonitor(['game.exe']), { games: ['game.exe'] }],
    ['stop_game_monitor', () => bridge.stopGameMonitor(), {}],
    ['send_telemetry_ping', () => bridge.sendTelemetryPing(['a']), { appliedTweaks: ['a'] }],
    ['get_machine_id', () => bridge.getMachineId(), {}],
    ['get_usage_ping_setting', () => bridge.getUsagePingSetting(), {}],
    ['set_usage_ping_setting', () => bridge.setUsagePingSetting(false), { enabled: false }],
    ['load_log', () => bridge.loadLog(), {}],
    ['clear_log', () => bridge.clearLog(), {}],
    ['window_minimize', () => bridge.windowMinimize(), {}],
    ['window_toggle_maximize', () => bridge.windowToggleMaximize(), {}],
    ['window_close', () => bridge.windowClose(), {}],
    ['window_start_drag', () => bridge.windowStartDrag(), {}],
    ['open_url', () => bridge.openUrl('https://example.com/discord'), { url: 'https://example.com/discord' }],
    ['app_restart', () => bridge.appRestart(), {}],
    ['app_quit', () => bridge.appQuit(), {}],
    ['update_check', () => bridge.updateCheck(), {}],
    ['update_install', () => bridge.updateInstall(), {}],
    ['fetch_games', () => bridge.fetchGames(), {}],
    ['fetch_tweak_stats', () => bridge.fetchTweakStats(), {}],
    ['website_url', () => bridge.websiteUrl(), {}],
  ] as const)('%s', async (cmd, call, args) => {
    const mock = installMockBridge({ [cmd]: () => null });
    await call();
    expect(mock.calls).toEqual([{ cmd, args }]);
  });
});

describe('typed event subscriptions', () => {
  it('listen to the events the core names', () => {
    const mock = installMockBridge();
    const seen: string[] = [];
    bridge.onTweakProgress((p) => seen.push(`progress ${p.id} ${p.status}`));
    bridge.onRestorePoint((point) => seen.push(`restore point ${point.status}`));
    bridge.onActivityLog(({ lines }) => seen.push(`log ${lines.length}`));
    bridge.onGameStarted((game) => seen.push(`started ${game.name}`));
    bridge.onGameStopped(() => seen.push('stopped'));
    mock.emit('tweak-progress', { id: 'a', index: 0, total: 1, status: 'done', error: null });
    mock.emit('restore-point', { status: 'creating', reason: null });
    mock.emit('activity-log', { lines: ['[10:00:00] Complete'] });
    mock.emit('game-started', { name: 'game.exe', pid: 1 });
    mock.emit('game-stopped', null);
    expect(seen).toEqual(['progress a done', 'restore point creating', 'log 1', 'started game.exe', 'stopped']);
  });
});
