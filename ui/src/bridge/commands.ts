// One typed wrapper per name the page sends, in two sections that mirror the two tables: the core's
// command table (app/command_table.cpp) and the operations the shell answers itself, before that
// table (shell/bridge_host.cpp). Each section keeps its table's order.
import { invoke } from './client';
import type {
  BatchAnswer,
  CatalogueAnswer,
  DeprecatedRestoreResult,
  DriftReport,
  FreeRamResult,
  JournalRecord,
  LaunchScan,
  LiveStats,
  RestorePoint,
  RestorePointChoice,
  SelectionRead,
  StartupProgram,
  SystemInfo,
  TweakItem,
  TweakPreview,
  UpdateInfo,
  UsagePingSetting,
} from './types';

// Tweaks travel by id (and option); the core resolves every definition from its own catalogue.
const refs = (ids: readonly string[]) => ids.map((id) => ({ id }));

// --- The core's command table -------------------------------------------------------------------

export const getCatalogue = () => invoke<CatalogueAnswer>('get_catalogue');
/** The core fetches the service's catalogue, verifies it and keeps it; rejects when it does not. */
export const refreshCatalogue = () => invoke<CatalogueAnswer>('refresh_catalogue');

export const getAppliedTweaks = () => invoke<string[]>('get_applied_tweaks');
export const getStaleTweaks = (ids: readonly string[]) => invoke<string[]>('get_stale_tweaks', { items: refs(ids) });
export const restoreDeprecatedTweaks = () => invoke<DeprecatedRestoreResult[]>('restore_deprecated_tweaks');
/** Applied, stale and deprecated together, and the drift of the rest logged: the launch's one round trip. */
export const launchScan = () => invoke<LaunchScan>('launch_scan');

export const applyTweak = (tweakId: string, option?: string) =>
  invoke<string>('apply_tweak', option === undefined ? { tweakId } : { tweakId, option });
export const undoTweak = (tweakId: string) => invoke<string>('undo_tweak', { tweakId });
export const applyTweaksBatch = (items: TweakItem[], restorePoint: RestorePointChoice = 'make') =>
  invoke<BatchAnswer>('apply_tweaks_batch', { items, restorePoint });
export const undoTweaksBatch = (ids: readonly string[]) => invoke<BatchAnswer>('undo_tweaks_batch', { items: refs(ids) });
/** Whether Korvane has made a restore point on this PC before; the core keeps the one record. */
export const isRestorePointRecorded = () => invoke<boolean>('is_restore_point_recorded');

export const getChangeJournal = () => invoke<JournalRecord[]>('get_change_journal');
/** Puts back the values the journal recorded before the tweak changed them; undo's arguments. */
export const restorePreviousValues = (tweakId: string) => invoke<string>('restore_previous_values', { tweakId });
/** `logChanges`: the core logs each tweak found changed back (the launch's check does). */
export const checkDrift = (items: TweakItem[], logChanges = false) =>
  invoke<DriftReport[]>('check_drift', logChanges ? { items, logChanges } : { items });
export const previewTweaks = (items: TweakItem[]) => invoke<TweakPreview[]>('preview_tweaks', { items });
/** Reads a selection file's text; rejects with "NAME:LINE: reason". */
export const readSelection = (text: string, name: string) => invoke<SelectionRead>('read_selection', { text, name });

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
export const getUsagePingSetting = () => invoke<UsagePingSetting>('get_usage_ping_setting');
/** Rejects with the core's text when it cannot be stored (an unelevated Korvane may not). */
export const setUsagePingSetting = (enabled: boolean) =>
  invoke<UsagePingSetting>('set_usage_ping_setting', { enabled });

/** GET /api/games (6 s): the parsed JSON object. */
export const fetchGames = () => invoke<unknown>('fetch_games');
/** GET /api/stats/tweaks (6 s): the parsed JSON object. */
export const fetchTweakStats = () => invoke<unknown>('fetch_tweak_stats');

/** GET /api/update.json (8 s): {available, version, notes, pub_date}; the core keeps what it found. */
export const updateCheck = () => invoke<UpdateInfo>('update_check');
/** Downloads, verifies and installs the update the last check found. */
export const updateInstall = () => invoke<null>('update_install');

export const loadLog = () => invoke<string[]>('load_log');
/** Empties the log the core keeps; the core then sends "activity-log". */
export const clearLog = () => invoke<null>('clear_log');

// --- The shell's operations ---------------------------------------------------------------------

export const windowMinimize = () => invoke<null>('window_minimize');
export const windowToggleMaximize = () => invoke<null>('window_toggle_maximize');
export const windowClose = () => invoke<null>('window_close');
/** Begins moving the window with the pointer that is down now. */
export const windowStartDrag = () => invoke<null>('window_start_drag');
/** http:, https:, mailto: and tel: only. */
export const openUrl = (url: string) => invoke<null>('open_url', { url });
export const appRestart = () => invoke<null>('app_restart');
/** Ends the application (after an update, whose installer starts the new version itself). */
export const appQuit = () => invoke<null>('app_quit');
/** The vendor's web site address, a setting of the core. */
export const websiteUrl = () => invoke<string>('website_url');
/** The window's save dialog (JSON files), then the core writes the text as UTF-8; the file's name, or null when cancelled. */
export const saveSelectionFile = (suggestedName: string, text: string) =>
  invoke<string | null>('save_selection_file', { suggestedName, text });
/** The window's open dialog (JSON files), then the core reads the file (UTF-8, capped); {name, text}, or null when cancelled. */
export const openSelectionFile = () => invoke<{ name: string; text: string } | null>('open_selection_file');
