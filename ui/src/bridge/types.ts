// Records that cross the bridge, keyed exactly as the core sends and reads them.

export interface RegEntry {
  Path: string;
  Name: string;
  Value: string;
  Type: string;
  OriginalValue: string;
  DefaultState?: string;
}

/** An option of a catalogue entry; the values and scripts it has replace the entry's own. */
export interface TweakOption {
  id: string;
  label: string;
  description?: string;
  registry?: RegEntry[];
  apply_script?: string;
  undo_script?: string;
}

/** One tweak of the core's catalogue, as `get_catalogue` sends it (the page never sends one back). */
export interface CatalogueEntry {
  name: string;
  description: string;
  category: string;
  tags: string[];
  impact: string;
  risk: string;
  targets?: string[];
  compatibility: string;
  requires_admin: boolean;
  default_enabled?: boolean;
  requires_reboot?: boolean;
  show_warning?: boolean;
  warning_text?: string;
  laptop_warning?: string;
  undoable?: boolean;
  always_first?: boolean;
  hidden?: boolean;
  disabled?: boolean;
  disabled_reason?: string;
  deprecated?: boolean;
  auto_restore_deprecated?: boolean;
  options?: TweakOption[];
  registry?: RegEntry[];
  apply_script?: string;
  undo_script?: string;
  script_timeout_secs?: number;
  needs_explorer_restart?: boolean;
  definition_version?: number;
  /** Keys the page does not read (services, note, ...) come along too. */
  [key: string]: unknown;
}

/** The catalogue the core holds: built in, or a refresh it fetched and verified itself. */
export interface CatalogueAnswer {
  version: number;
  source: 'built-in' | 'service';
  /** Tweak id to entry, in catalogue order, hidden entries left out. */
  tweaks: Record<string, CatalogueEntry>;
}

/** A tweak by id, with the option to resolve it with for an entry with options. */
export interface TweakItem {
  id: string;
  option?: string;
}

/** [tweak id, error text or null for success] */
export type BatchPair = [string, string | null];

/** "make" asks the core for a restore point first unless one was made before; "skip" goes on without. */
export type RestorePointChoice = 'make' | 'skip';

export type RestorePointStatus = 'recorded' | 'made' | 'not_made' | 'failed' | 'not_elevated' | 'skipped';

/**
 * What `apply_tweaks_batch` and `undo_tweaks_batch` answer. "nothing": every item was skipped and
 * nothing ran; "stopped" (apply only): Windows made no restore point, so nothing was applied.
 */
export interface BatchAnswer {
  outcome: 'done' | 'nothing' | 'stopped';
  results: BatchPair[];
  skipped: { id: string; reason: string }[];
  applied: number;
  failed: number;
  /** Null for undo. */
  restore_point: { status: RestorePointStatus; reason: string | null } | null;
}

/** A parsed selection file, as `read_selection` answers it. */
export interface SelectionRead {
  tweaks: TweakItem[];
}

export interface DeprecatedRestoreResult {
  id: string;
  error: string | null;
  /** Values changed since it was applied, which the restore left as they are (the tweak is no longer applied). */
  left_alone?: string[];
}

/** The launch's one look at what the core records, after it has restored the deprecated tweaks due. */
export interface LaunchScan {
  /** Ids still applied after the deprecated restore. */
  applied: string[];
  /** Applied tweak id to the option it was applied with, for entries with options. */
  options: Record<string, string>;
  deprecated: DeprecatedRestoreResult[];
  /** Applied under an older definition: offered again. */
  stale: string[];
  /** Applied tweaks whose values were changed back; the core has logged each. */
  drift: DriftReport[];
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

/** "restore-point": sent by `apply_tweaks_batch` around the restore point it makes. */
export interface RestorePointEvent {
  status: 'creating' | 'made' | 'not_made' | 'failed' | 'not_elevated';
  reason: string | null;
}

/** "activity-log": the whole log after a change, newest first. */
export interface ActivityLogEvent {
  lines: string[];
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

/** Whether the core sends the launch usage ping; kept per machine, changed by administrators only. */
export interface UsagePingSetting {
  enabled: boolean;
}
