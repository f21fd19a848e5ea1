import type { Catalogue } from '../../catalogue/types';
import type { TweakStates } from '../types';
import { eligibleIds } from './eligibility';
import type { MachineFacts } from './machine-facts';
import { warningFor } from './warnings';

export type ProfileId = 'minimal' | 'recommended';

// The profile sets live in the page, not the catalogue: an id a refreshed catalogue adds
// never enters a one-click profile until a release vets it.
export const MINIMAL_SET: readonly string[] = [
  'consumer_features',
  'telemetry',
  'location',
  'disable_bgapps',
  'activity',
  'disable_delivery_optimization',
  'disable_error_reporting',
  'disable_telemetry_tasks',
  'diagnostic_logging',
  'smb_throttling',
  'maintenance_wake',
  'disable_experimentation',
  'disable_recall',
  'disable_suggestions',
  'disable_find_my_device',
  'search_respect_power_modes',
  'security_hardening',
  'mouse_acceleration',
  'sticky_keys',
  'display',
  'disable_filter_keys',
  'disable_onedrive_startup',
  'disable_autoplay',
  'disable_link_tracking',
  'prevent_update_reboot',
  'disable_search_highlights',
  'disable_edge_preload',
  'disable_clipboard_history',
  'disable_auto_folder_discovery',
  'extend_icon_cache',
  'enable_long_paths',
  'storage_sense_setup',
];

export const RECOMMENDED_ADDITIONS: readonly string[] = [
  'disable_cortana',
  'disable_game_dvr',
  'enable_game_mode',
  'game_scheduling',
  'disable_power_throttling',
  'ntfs_performance',
  'appcompat_telemetry',
  'extended_telemetry_tasks',
  'nvidia_telemetry',
  'process_scheduling',
  'search_indexer_priority',
  'fault_tolerant_heap',
  'disable_copilot',
  'privacy_hardening_extra',
];

/** Worth having on some machines only; the user picks them one by one. */
export const MANUAL_ONLY: readonly string[] = [
  'disable_game_bar',
  'disable_fullscreen_optimizations',
  'high_performance_power_plan',
  'disable_cpu_core_parking',
  'timer_resolution',
  'msi_mode_gpu',
  'memory_management',
  'nagle_algorithm',
  'qos_bandwidth',
  'network_throttling',
  'energy_efficient_ethernet',
  'disable_audio_enhancements',
  'hardware_gpu_scheduling',
  'dns_cloudflare',
  'disable_wifi_power_saving',
  'ipv46',
  'windows_update_driver_control',
  'disable_vbs_memory_integrity',
  'services',
  'service_host_split',
];

const PROFILE_SETS: Record<ProfileId, ReadonlySet<string>> = {
  minimal: new Set(MINIMAL_SET),
  recommended: new Set([...MINIMAL_SET, ...RECOMMENDED_ADDITIONS]),
};
const MANUAL = new Set(MANUAL_ONLY);
// Draining a battery or fighting X3D scheduling is not worth a one-click pick.
const BATTERY_SKIPPED = new Set(['disable_usb_suspend', 'disable_power_throttling']);
const X3D_SKIPPED = new Set(['disable_power_throttling', 'disable_game_dvr']);

/** Stable: the always-first entries (the restore point) move ahead, each side keeps its order. */
export function alwaysFirstOrder(ids: string[], catalogue: Catalogue): string[] {
  const first = (id: string) => Object.hasOwn(catalogue, id) && catalogue[id]!.always_first === true;
  return [...ids.filter(first), ...ids.filter((id) => !first(id))];
}

/** What a one-click profile would apply now: safe, silent, undoable tweaks not yet applied. */
export function profileList(profile: ProfileId, catalogue: Catalogue, states: TweakStates, facts: MachineFacts): string[] {
  const members = PROFILE_SETS[profile];
  // Eligibility already rules out hidden, disabled and unmet "windows_11" / "nvidia" entries.
  const ids = eligibleIds(catalogue, facts).filter((id) => {
    const entry = catalogue[id]!;
    if (states[id]?.status === 'applied') return false;
    if (MANUAL.has(id)) return false;
    if (entry.risk !== 'safe' || entry.requires_reboot) return false;
    if (entry.undoable === false && !entry.always_first) return false;
    // The unchanged entry: an option never changes what a tweak warns about.
    if (warningFor(id, entry, facts) !== null) return false;
    if (facts.battery && BATTERY_SKIPPED.has(id)) return false;
    if (facts.x3d && X3D_SKIPPED.has(id)) return false;
    return members.has(id);
  });
  return alwaysFirstOrder(ids, catalogue);
}
