// One typed wrapper per command of the core's command table.
import { invoke } from './client';
import type {
  BatchItem,
  BatchPair,
  DeprecatedRestoreResult,
  DriftReport,
  FreeRamResult,
  JournalRecord,
  LiveStats,
  RestorePoint,
  StartupProgram,
  SystemInfo,
  TweakDef,
  TweakPreview,
  VersionItem,
} from './types';

export const getAppliedTweaks = () => invoke<string[]>('get_applied_tweaks');
export const getStaleTweaks = (items: VersionItem[]) => invoke<string[]>('get_stale_tweaks', { items });
export const restoreDeprecatedTweaks = (items: BatchItem[]) =>
  invoke<DeprecatedRestoreResult[]>('restore_deprecated_tweaks', { items });

export const applyTweak = (tweakId: string, tweakDef: TweakDef, option?: string) =>
  invoke<string>('apply_tweak', option === undefined ? { tweakId, tweakDef } : { tweakId, tweakDef, option });
export const undoTweak = (tweakId: string, tweakDef: TweakDef) =>
  invoke<string>('undo_tweak', { tweakId, tweakDef });
export const applyTweaksBatch = (items: BatchItem[]) => invoke<BatchPair[]>('apply_tweaks_batch', { items });
export const undoTweaksBatch = (items: BatchItem[]) => invoke<BatchPair[]>('undo_tweaks_batch', { items });

export const getChangeJournal = () => invoke<JournalRecord[]>('get_change_journal');
/** Puts back the values the journal recorded before the tweak changed them; undo's arguments. */
export const restorePreviousValues = (tweakId: string, tweakDef: TweakDef) =>
  invoke<string>('restore_previous_values', { tweakId, tweakDef });
export const checkDrift = (items: BatchItem[]) => invoke<DriftReport[]>('check_drift', { items });
export const previewTweaks = (items: BatchItem[]) => invoke<TweakPreview[]>('preview_tweaks', { items });

export const getSystemInfo = () => invoke<SystemInfo>('get_system_info');
export const getLiveStats = () => invoke<LiveStats>('get_live_stats');

export const isElevated = () => invoke<boolean>('is_elevated');
export const isLaptop = () => invoke<boolean>('is_laptop');
export const freeSystemRam = () => invoke<FreeRamResult>('free_system_ram');
export const clearTempFiles = () => invoke<number>('clear_temp_files');
export const restartExplorer = () => invoke<string>('restart_explorer');

export const createRestorePoint = () => invoke<string>('create_restore_point');
export const getRestorePoints = () => invoke<RestorePoint[]>('get_restore_points');
export const runSystemRestore = (sequenceNumber: number) =>
  invoke<null>('run_system_restore', { sequenceNumber });

export const listStartupPrograms = () => invoke<StartupProgram[]>('list_startup_programs');
export const setStartupEnabled = (name: string, hive: string, enabled: boolean) =>
  invoke<null>('set_startup_enabled', { name, hive, enabled });

export const startGameMonitor = (games: string[]) => invoke<null>('start_game_monitor', { games });
export const stopGameMonitor = () => invoke<null>('stop_game_monitor');

export const sendTelemetryPing = (appliedTweaks: string[]) =>
  invoke<null>('send_telemetry_ping', { appliedTweaks });
export const getMachineId = () => invoke<string>('get_machine_id');

export const loadLog = () => invoke<string[]>('load_log');
export const saveLog = (entries: string[]) => invoke<null>('save_log', { entries });
