import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { CATALOGUE_DIR, ENTRY_KEYS, readGroup } from '../../scripts/catalogue.mjs';
import { withoutHidden } from '../../src/catalogue/catalogue';
import { builtInCatalogue } from '../support/builtin-catalogue';
import type { CatalogueEntry } from '../../src/catalogue/types';
import { displayedEntry } from '../../src/tweaks/resolve';

// The published classification of every built-in entry, in catalogue order:
//   name | category impact risk compatibility admin | changes | flags
// Changes: Rn registry records, A apply script, U undo script. Flags: the set booleans and texts.
const TABLE: Record<string, string> = {
  restore_point: 'Create Restore Point | system low safe all yes | R1 A | hidden, always first, not undoable',
  consumer_features: 'Disable Auto-Installed Apps | privacy low safe all yes | R1 | timeout 30 s',
  telemetry: 'Disable Telemetry | privacy medium safe all yes | R12 A U | Explorer restart',
  location: 'Disable Location Tracking | privacy low safe all yes | R3',
  services: 'Optimise Background Services | performance high moderate all yes | A U | warning',
  disable_bgapps: 'Disable Background Apps | performance medium safe all yes | R1',
  ipv46: 'Prefer IPv4 over IPv6 | network low moderate all yes | R1 | warning',
  activity: 'Disable Activity History | privacy low safe all yes | R3',
  delete_temp_files: 'Clear Temporary Files | preferences low safe all no | A | hidden, not undoable',
  disable_cortana: 'Disable Cortana | privacy medium safe all yes | R5',
  high_performance_power_plan: 'Korvane Ultimate Performance Plan | performance high moderate all yes | A U | warning, laptop warning, v1',
  disable_game_dvr: 'Disable Game DVR | performance medium safe all yes | R2',
  enable_game_mode: 'Enable Game Mode | performance medium safe all no | R2',
  hardware_gpu_scheduling: 'Hardware-Accelerated GPU Scheduling | performance medium moderate all yes | R1 | reboot, warning',
  game_scheduling: 'Optimise Game Scheduling | performance high safe all yes | R5 | v2',
  network_throttling: 'Disable Network Throttling | network medium moderate all yes | R1 | warning',
  energy_efficient_ethernet: 'Disable Energy Efficient Ethernet | network medium moderate all yes | A U | reboot, warning',
  nagle_algorithm: "Disable Nagle's Algorithm | network medium moderate all yes | A U | reboot, warning",
  disable_delivery_optimization: 'Disable Delivery Optimization P2P | privacy medium safe all yes | R1',
  disable_power_throttling: 'Disable Power Throttling | performance medium safe all yes | R1 | laptop warning',
  disable_error_reporting: 'Disable Windows Error Reporting | privacy low safe all yes | R1 A U',
  disable_telemetry_tasks: 'Disable Telemetry Scheduled Tasks | privacy medium safe all yes | A U',
  disable_usb_suspend: 'Disable USB Selective Suspend | performance medium safe all yes | A U | laptop warning',
  timer_resolution: 'Enable High Resolution Timer | performance medium moderate windows_11 yes | R1 | reboot, warning',
  disable_copilot: 'Disable Copilot | privacy low safe windows_11 yes | R3 A U | Explorer restart',
  disable_fullscreen_optimizations: 'Disable Fullscreen Optimisations | performance medium moderate all no | R3 | warning',
  disable_cpu_core_parking: 'Disable CPU Core Parking | performance medium moderate all yes | A U | warning, laptop warning',
  ntfs_performance: 'Optimise NTFS Performance | performance medium safe all yes | R2 A U | v1',
  disable_game_bar: 'Disable Xbox Game Bar | performance medium safe all no | R3',
  dns_cloudflare: 'Use Cloudflare DNS (1.1.1.1) | network medium safe all yes | A U',
  disable_wifi_power_saving: 'Disable Wi-Fi Power Saving | network medium safe all yes | A U | laptop warning',
  appcompat_telemetry: 'Disable AppCompat Telemetry | privacy medium safe all yes | R4',
  extended_telemetry_tasks: 'Disable Extended Telemetry Tasks | privacy medium safe all yes | A U',
  nvidia_telemetry: 'Disable NVIDIA Telemetry | privacy low safe nvidia yes | R3 A U',
  process_scheduling: 'Optimise Process Scheduling | performance high safe all yes | R1',
  memory_management: 'Optimise Kernel Memory | performance medium moderate all yes | R2 | reboot, warning',
  fault_tolerant_heap: 'Disable Fault Tolerant Heap | performance low safe all yes | R1 A U',
  diagnostic_logging: 'Disable Diagnostic Logging | privacy medium safe all yes | R2 A U',
  disable_llmnr: 'Disable LLMNR | network low safe all yes | R1 | deprecated, auto restore',
  smb_throttling: 'Disable SMB Bandwidth Throttling | network low safe all yes | R1',
  maintenance_wake: 'Disable Automatic Maintenance Wake | performance low safe all yes | R1',
  disable_experimentation: 'Disable Windows A/B Testing | privacy low safe all yes | R1',
  disable_recall: 'Disable Windows Recall | privacy medium safe windows_11 yes | R2',
  disable_suggestions: 'Disable Windows Tips and Ads | privacy low safe all no | R8',
  disable_find_my_device: 'Disable Find My Device | privacy low safe all yes | R2',
  service_host_split: 'Disable Service Host Splitting | performance medium moderate all yes | A U | reboot, warning',
  search_respect_power_modes: 'Search Indexing Guardrails | performance low safe all yes | R1 | v1',
  search_indexer_priority: 'Lower Search Indexer Priority | performance low safe all yes | R1 | reboot',
  windows_update_driver_control: 'Prevent Windows Update Driver Installs | system medium moderate all yes | R1 | warning',
  disable_vbs_memory_integrity: 'Disable VBS & Memory Integrity | performance medium moderate windows_11 yes | R3 A U | reboot, warning',
  privacy_hardening_extra: 'Extra Privacy Hardening | privacy medium safe all yes | R12 A U',
  security_hardening: 'Windows Security Hardening | system low safe all yes | R5 A U',
  qos_bandwidth: 'Remove QoS Bandwidth Reservation | network low moderate all yes | R1 | warning',
  msi_mode_gpu: 'Enable GPU MSI Mode | performance medium moderate all yes | A U | reboot, warning',
  disable_audio_enhancements: 'Disable Audio Enhancements | performance low moderate all yes | A U | warning',
  mouse_acceleration: 'Fix Mouse Acceleration | preferences high safe all no | R3 | v1',
  sticky_keys: 'Disable Sticky Keys | preferences low safe all no | R1 | v1',
  dark_mode: 'Dark Mode | preferences low safe all no | R2 A U | Explorer restart',
  taskbar_alignment: 'Taskbar Alignment | preferences low safe windows_11 no | R1 A U | Explorer restart',
  show_ext: 'Show File Extensions | preferences low safe all no | R1 A U | Explorer restart',
  display: 'Disable Visual Effects | preferences medium safe all no | R12 A U | v1',
  widget: 'Remove Widgets | preferences low safe windows_11 yes | A U | Explorer restart',
  disable_hibernation: 'Disable Hibernation | preferences low safe all yes | R2 A U | reboot, warning',
  disable_filter_keys: 'Disable Filter Keys | preferences low safe all no | R1',
  disable_onedrive_startup: 'Disable OneDrive on Startup | preferences low safe all no | A U',
  disable_transparency: 'Disable Transparency Effects | preferences low safe all no | R1',
  disable_snap_assist: 'Disable Snap Assist | preferences low safe all no | R2',
  disable_autoplay: 'Disable AutoPlay | preferences low safe all no | R1',
  browser_telemetry: 'Disable Browser Telemetry | preferences low safe all yes | R6',
  disable_link_tracking: 'Disable Explorer Link Tracking | preferences low safe all no | R3',
  disable_fast_startup: 'Disable Fast Startup | preferences low safe all yes | R1',
  prevent_update_reboot: 'Prevent Update Auto-Reboot | preferences medium safe all yes | R1',
  disable_search_highlights: 'Disable Search Highlights & Suggestions | preferences low safe all yes | R2',
  disable_start_recommended: 'Disable Start Menu Recommended | preferences low safe windows_11 yes | R3',
  disable_edge_preload: 'Disable Edge Startup Boost | preferences low safe all yes | R2',
  win11_context_menu: 'Restore Classic Right-Click Menu | preferences low safe windows_11 no | A U | Explorer restart',
  regional_language_preset: 'Keyboard & Date Format | preferences low safe all no | U | reboot, v1, options',
  disable_clipboard_history: 'Disable Clipboard History | preferences low safe all no | R1',
  disable_auto_folder_discovery: 'Disable Automatic Folder Discovery | preferences low safe all no | R1 A U | Explorer restart',
  extend_icon_cache: 'Extend Explorer Icon Cache | preferences low safe all yes | R1',
  enable_long_paths: 'Enable Long Paths | preferences low safe all yes | R1',
  disable_startup_delay: 'Disable Startup App Delay | preferences low safe all no | R1',
  storage_sense_setup: 'Configure Storage Sense Cleanup | preferences low safe all no | R9 A U',
};

interface Row {
  name: string;
  category: string;
  impact: string;
  risk: string;
  compatibility: string;
  admin: boolean;
  registry: number;
  apply: boolean;
  undo: boolean;
  flags: string[];
}

function parseRow(text: string): Row {
  const [name, classes, changes, flags = ''] = text.split(' | ');
  const [category, impact, risk, compatibility, admin] = classes!.split(' ');
  const words = changes!.split(' ');
  return {
    name: name!,
    category: category!,
    impact: impact!,
    risk: risk!,
    compatibility: compatibility!,
    admin: admin === 'yes',
    registry: Number(words.find((w) => w.startsWith('R'))?.slice(1) ?? 0),
    apply: words.includes('A'),
    undo: words.includes('U'),
    flags: flags.split(', ').filter(Boolean).sort(),
  };
}

function rowOf(entry: CatalogueEntry): Row {
  const flags = [
    entry.hidden && 'hidden',
    entry.always_first && 'always first',
    entry.undoable === false && 'not undoable',
    entry.deprecated && 'deprecated',
    entry.auto_restore_deprecated && 'auto restore',
    entry.requires_reboot && 'reboot',
    entry.show_warning && entry.warning_text && 'warning',
    entry.laptop_warning && 'laptop warning',
    entry.needs_explorer_restart && 'Explorer restart',
    entry.definition_version && `v${entry.definition_version}`,
    entry.options?.length && 'options',
    entry.script_timeout_secs !== undefined && `timeout ${entry.script_timeout_secs} s`,
  ];
  return {
    name: entry.name,
    category: entry.category,
    impact: entry.impact,
    risk: entry.risk,
    compatibility: entry.compatibility,
    admin: entry.requires_admin,
    registry: entry.registry?.length ?? 0,
    apply: typeof entry.apply_script === 'string',
    undo: typeof entry.undo_script === 'string',
    flags: flags.filter((flag): flag is string => typeof flag === 'string').sort(),
  };
}

const group = (name: string) => {
  const problems: string[] = [];
  const entries = readGroup(join(CATALOGUE_DIR, name), problems, name);
  expect(problems).toEqual([]);
  return entries;
};
const entries = Object.entries(builtInCatalogue);
const allRecords = entries.flatMap(([id, entry]) => [
  ...(entry.registry ?? []).map((record) => ({ id, record })),
  ...(entry.options ?? []).flatMap((option) => (option.registry ?? []).map((record) => ({ id: `${id}.${option.id}`, record }))),
]);

describe('built-in catalogue', () => {
  it('holds 55 system and 28 preference entries, 81 in use once the 2 hidden ones are dropped', () => {
    const system = Object.keys(group('system'));
    const preferences = Object.keys(group('preferences'));
    expect([system.length, preferences.length]).toEqual([55, 28]);
    expect(system.filter((id) => preferences.includes(id))).toEqual([]);
    expect(Object.keys(builtInCatalogue)).toEqual([...system, ...preferences]);
    expect(Object.keys(withoutHidden(builtInCatalogue))).toHaveLength(81);
  });

  it('lists its entries in the published order', () => {
    expect(Object.keys(builtInCatalogue)).toEqual(Object.keys(TABLE));
  });

  it.each(Object.entries(TABLE))('classifies %s as published', (id, text) => {
    expect(rowOf(builtInCatalogue[id]!)).toEqual(parseRow(text));
  });

  it('uses snake_case ids and writes entry keys in catalogue order, false flags left out', () => {
    const optional = ['needs_explorer_restart', 'requires_reboot', 'show_warning', 'always_first', 'hidden', 'disabled', 'deprecated', 'auto_restore_deprecated'];
    const faults = entries.flatMap(([id, entry]) => {
      const keys = Object.keys(entry);
      const known = keys.map((key) => ENTRY_KEYS.indexOf(key));
      return [
        !/^[a-z][a-z0-9]*(_[a-z0-9]+)*$/.test(id) && `${id}: not snake_case`,
        known.includes(-1) && `${id}: unknown key ${keys[known.indexOf(-1)]}`,
        known.some((at, i) => i > 0 && at < known[i - 1]!) && `${id}: keys out of order`,
        ...optional.filter((key) => key in entry && entry[key] !== true).map((key) => `${id}: ${key} written as false`),
        'undoable' in entry && entry.undoable !== false && `${id}: undoable written as true`,
        ...['registry', 'options', 'services', 'tags', 'targets']
          .filter((key) => Array.isArray(entry[key]) && (entry[key] as unknown[]).length === 0)
          .map((key) => `${id}: empty ${key}`),
      ].filter(Boolean);
    });
    expect(faults).toEqual([]);
  });

  it('uses only the known tags and targets, and service records with their four fields', () => {
    const tags = ['system', 'privacy', 'bloat', 'fps', 'latency', 'startup', 'ram', 'network', 'disk', 'gpu', 'stability', 'input', 'battery', 'cpu', 'security'];
    const targets = ['system', 'cpu', 'network', 'ram', 'disk', 'gpu', 'input'];
    const faults = entries.flatMap(([id, entry]) => [
      ...entry.tags.filter((tag) => !tags.includes(tag)).map((tag) => `${id}: tag ${tag}`),
      ...(entry.targets ?? []).filter((target) => !targets.includes(target)).map((target) => `${id}: target ${target}`),
      ...((entry.services as Record<string, unknown>[] | undefined) ?? [])
        .filter((service) => Object.keys(service).join() !== 'name,startup_type,original_type,display')
        .map((service) => `${id}: service ${JSON.stringify(service)}`),
    ]);
    expect(faults).toEqual([]);
  });

  it('writes registry records the core accepts: DWord or String, decimal DWords, HKLM or HKCU paths', () => {
    const u32 = (text: string) => /^(0|[1-9]\d{0,9})$/.test(text) && Number(text) <= 4294967295;
    expect(allRecords.length).toBeGreaterThan(150);
    const faults = allRecords.flatMap(({ id, record }) => {
      const where = `${id} ${record.Name}`;
      return [
        Object.keys(record).join() !== 'Path,Name,Value,Type,OriginalValue' &&
          Object.keys(record).join() !== 'Path,Name,Value,Type,OriginalValue,DefaultState' &&
          `${where}: keys ${Object.keys(record).join()}`,
        !/^HK(LM|CU):\\[^\\]/.test(record.Path) && `${where}: path ${record.Path}`,
        !['DWord', 'String'].includes(record.Type) && `${where}: type ${record.Type}`,
        record.Type === 'DWord' && !u32(record.Value) && `${where}: value ${record.Value}`,
        record.Type === 'DWord' && record.OriginalValue !== '<RemoveEntry>' && !u32(record.OriginalValue) &&
          `${where}: original ${record.OriginalValue}`,
        record.DefaultState !== undefined && !['true', 'false'].includes(record.DefaultState) &&
          `${where}: default state ${record.DefaultState}`,
        ...Object.entries(record).filter(([, value]) => typeof value !== 'string').map(([key]) => `${where}: ${key} not a text`),
      ].filter(Boolean);
    });
    expect(faults).toEqual([]);
  });

  it('gives the keyboard preset one script per region and names it after the chosen one, the first by default', () => {
    const preset = builtInCatalogue.regional_language_preset!;
    const script = (name: string) =>
      readFileSync(join(CATALOGUE_DIR, 'preferences/scripts', name), 'utf8').replace(/\n$/, '');
    const uk = preset.options!.find((option) => option.id === 'uk')!;
    expect(uk.apply_script).toBe(script('regional_language_preset.uk.apply.ps1'));
    expect(uk.apply_script).toContain("Set-Culture -CultureInfo 'en-GB'");
    expect(preset.undo_script).toBe(script('regional_language_preset.undo.ps1'));
    expect(displayedEntry(preset, 'uk').name).toBe('Keyboard & Date Format - UK');
    expect(displayedEntry(preset, 'uk').description).toBe(`${preset.description} UK keyboard, DD/MM/YYYY date format.`);
    expect(displayedEntry(preset, 'nz').name).toBe('Keyboard & Date Format - US');
  });
});
