// Operations of the window shell, carried over the bridge like commands.
// The core registers these names beside its command table; this is the one
// place the page names them.
import { invoke } from './client';
import type { UpdateInfo } from './types';

export const SHELL_OPS = {
  windowMinimize: 'window_minimize',
  windowToggleMaximize: 'window_toggle_maximize',
  windowClose: 'window_close',
  /** Begins moving the window with the pointer that is down now. */
  windowStartDrag: 'window_start_drag',
  /** {url}: http:, https:, mailto: and tel: only. */
  openUrl: 'open_url',
  appRestart: 'app_restart',
  /** Ends the application (after an update, whose installer starts the new version itself). */
  appQuit: 'app_quit',
  /** GET /api/update.json (8 s): {available, version, notes, pub_date}; the core keeps what it found. */
  updateCheck: 'update_check',
  /** Downloads, verifies and installs the update the last check found. */
  updateInstall: 'update_install',
  /** GET /api/games (6 s): the parsed JSON object. */
  fetchGames: 'fetch_games',
  /** GET /api/stats/tweaks (6 s): the parsed JSON object. */
  fetchTweakStats: 'fetch_tweak_stats',
  /** The vendor's web site address, a setting of the core. */
  websiteUrl: 'website_url',
  /** {suggestedName, text}: the window's save dialog (JSON files), then the core writes the text as UTF-8; the file's name, or null when cancelled. */
  saveSelectionFile: 'save_selection_file',
  /** The window's open dialog (JSON files), then the core reads the file (UTF-8, capped); {name, text}, or null when cancelled. */
  openSelectionFile: 'open_selection_file',
} as const;

export const windowMinimize = () => invoke<null>(SHELL_OPS.windowMinimize);
export const windowToggleMaximize = () => invoke<null>(SHELL_OPS.windowToggleMaximize);
export const windowClose = () => invoke<null>(SHELL_OPS.windowClose);
export const windowStartDrag = () => invoke<null>(SHELL_OPS.windowStartDrag);
export const openUrl = (url: string) => invoke<null>(SHELL_OPS.openUrl, { url });
export const appRestart = () => invoke<null>(SHELL_OPS.appRestart);
export const appQuit = () => invoke<null>(SHELL_OPS.appQuit);
export const updateCheck = () => invoke<UpdateInfo>(SHELL_OPS.updateCheck);
export const updateInstall = () => invoke<null>(SHELL_OPS.updateInstall);
export const fetchGames = () => invoke<unknown>(SHELL_OPS.fetchGames);
export const fetchTweakStats = () => invoke<unknown>(SHELL_OPS.fetchTweakStats);
export const websiteUrl = () => invoke<string>(SHELL_OPS.websiteUrl);
export const saveSelectionFile = (suggestedName: string, text: string) =>
  invoke<string | null>(SHELL_OPS.saveSelectionFile, { suggestedName, text });
export const openSelectionFile = () => invoke<{ name: string; text: string } | null>(SHELL_OPS.openSelectionFile);
