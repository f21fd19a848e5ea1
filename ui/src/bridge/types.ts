// Records that cross the bridge, keyed exactly as the core sends and reads them.

export interface RegEntry {
  Path: string;
  Name: string;
  Value: string;
  Type: string;
  OriginalValue: string;
  DefaultState?: string;
}

/** A tweak's definition as the core reads it; every other key rides along unread. */
export interface TweakDef {
  registry?: RegEntry[];
  apply_script?: string;
  undo_script?: string;
  script_timeout_secs?: number;
  needs_explorer_restart?: boolean;
  definition_version?: number;
  [key: string]: unknown;
}

export interface BatchItem {
  id: string;
  def: TweakDef;
  /** The option the definition was resolved with, for an entry with options; the core records it. */
  option?: string;
}

export interface VersionItem {
  id: string;
  definition_version: number;
}

/** [tweak id, error text or null for success] */
export type BatchPair = [string, string | null];

export interface DeprecatedRestoreResult {
  id: string;
  error: string | null;
}

export interface DiskInfo {
  name: string;
  mount: string;
  total_gb: number;
  free_gb: number;
}

export interface SystemInfo {
  os_name: string;
  os_version: string;
  kernel_version: string;
  cpu_brand: string;
  cpu_cores: number;
  cpu_frequency_mhz: number;
  total_memory_gb: number;
  used_memory_gb: number;
  gpu_name: string;
  motherboard: string;
  host_name: string;
  uptime_secs: number;
  disks: DiskInfo[];
  battery_present: boolean;
  medal_installed: boolean;
}

export interface LiveStats {
  cpu_usage: number;
  memory_used_gb: number;
  memory_total_gb: number;
  process_count: number;
  gpu_usage: number;
  uptime_secs: number;
}

export interface FreeRamResult {
  before_used_gb: number;
  after_used_gb: number;
  freed_gb: number;
  processes_trimmed: number;
}

export interface RestorePoint {
  sequence_number: number;
  description: string;
  creation_time: string;
}

export type StartupHive = 'HKCU' | 'HKLM' | 'Folder' | 'FolderAll';

export interface StartupProgram {
  name: string;
  command: string;
  hive: StartupHive | string;
  enabled: boolean;
}

export type TweakProgressStatus = 'applying' | 'undoing' | 'done' | 'error';

export interface TweakProgress {
  id: string;
  index: number;
  total: number;
  status: TweakProgressStatus;
  error: string | null;
}

export interface GameStarted {
  name: string;
  pid: number;
}

/** What the updater found: the manifest's fields that the page shows. */
export interface UpdateInfo {
  /** Whether the manifest offers a version above the running one; the rest describes it. */
  available: boolean;
  version: string;
  notes?: string;
  pub_date?: string;
}

/** The catalogue body exactly as served, with its minisign signature. */
export interface SignedCatalogue {
  catalogue: string;
  signature: string;
}

/** One value the change journal holds: what it was before a tweak changed it. */
export interface JournalRecord {
  tweakId: string;
  path: string;
  name: string;
  /** "REG_DWORD", ...; null when the value was absent. */
  previousType: string | null;
  /** The value as display text; null when it was absent. */
  previous: string | null;
  recordedAt: string;
}

/** A value of an applied tweak that no longer holds what the tweak set; null = absent. */
export interface DriftValue {
  path: string;
  name: string;
  expected: string | null;
  expectedType: string | null;
  current: string | null;
  currentType: string | null;
}

export interface DriftReport {
  id: string;
  values: DriftValue[];
}

/** One registry value of a preview: as it is and as the tweak would leave it; null = absent / deleted. */
export interface ValuePreview {
  path: string;
  name: string;
  /** The definition's type word ("DWord", ...). */
  type: string;
  current: string | null;
  /** "REG_DWORD", ...; null (or empty) when absent. */
  current_type: string | null;
  new: string | null;
  unchanged: boolean;
  /** Why the write would fail before touching the value. */
  problem: string | null;
}

export interface TweakPreview {
  id: string;
  values: ValuePreview[];
  runs_script: boolean;
  needs_admin: boolean;
  restarts_explorer: boolean;
  needs_reboot: boolean;
  /** The apply script as it would run; "" when there is none. */
  script: string;
}
