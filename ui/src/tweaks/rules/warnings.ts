import type { CatalogueEntry } from '../../catalogue/types';
import type { WarningKind, WarningRecord } from '../types';
import type { MachineFacts } from './machine-facts';

type KindStyle = Omit<WarningRecord, 'kind' | 'text'>;

function rgba(hex: string, alpha: number): string {
  const channels = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return `rgba(${channels.join(', ')}, ${alpha})`;
}

function style(label: string, icon: string, hex: string, borderAlpha: number): KindStyle {
  return { label, icon, color: hex, bg: rgba(hex, 0.08), border: rgba(hex, borderAlpha) };
}

export const WARNING_KINDS: Record<WarningKind, KindStyle> = {
  battery: style('Battery life', 'Battery', '#38bdf8', 0.22),
  reboot: style('Reboot required', 'Restart', '#eab308', 0.22),
  irreversible: style('Restore protected', 'Recovery', '#eab308', 0.22),
  moderate: style('Moderate risk', 'Review', '#f97316', 0.24),
  compatibility: style('Compatibility', 'Notice', '#c084fc', 0.24),
};

export const WARNING_TEXTS = {
  x3dCoreFrequencies:
    'Your X3D CPU benefits from Windows managing core frequencies dynamically. This tweak can reduce performance on X3D, we recommend skipping it.',
  x3dGameBar:
    'Ryzen X3D processors rely on Xbox Game Bar for per-game core frequency scheduling. Disabling it may reduce X3D performance gains.',
  x3dFullscreen:
    'Ryzen X3D processors benefit from Fullscreen Optimisations for Windows scheduler integration. Disabling this may reduce X3D performance gains in some titles.',
  x3dPowerThrottling:
    'Your X3D CPU relies on Windows dynamically managing power states across CCDs. Disabling power throttling can interfere with this and reduce performance.',
  medalGameMode:
    'Medal is detected on this system. Medal manages Game Mode automatically and may override this setting.',
  irreversible: 'This change is recovered through Windows System Restore instead of the individual Undo button.',
  reboot: 'This tweak needs a Windows reboot before the change fully takes effect.',
  moderate: 'This tweak changes a more sensitive setting. Review the details before applying.',
} as const;

const X3D_TEXTS: Record<string, string> = {
  high_performance_power_plan: WARNING_TEXTS.x3dCoreFrequencies,
  disable_cpu_core_parking: WARNING_TEXTS.x3dCoreFrequencies,
  disable_game_bar: WARNING_TEXTS.x3dGameBar,
  disable_fullscreen_optimizations: WARNING_TEXTS.x3dFullscreen,
  disable_power_throttling: WARNING_TEXTS.x3dPowerThrottling,
};

function record(kind: WarningKind, text: string): WarningRecord {
  return { kind, text, ...WARNING_KINDS[kind] };
}

/** The one warning a tweak draws on this machine, the most specific first; null for none. */
export function warningFor(id: string, entry: CatalogueEntry, facts: MachineFacts): WarningRecord | null {
  if (facts.battery && entry.laptop_warning) return record('battery', entry.laptop_warning);
  if (facts.x3d && Object.hasOwn(X3D_TEXTS, id)) return record('compatibility', X3D_TEXTS[id]!);
  if (facts.medal && id === 'enable_game_mode') return record('compatibility', WARNING_TEXTS.medalGameMode);
  // The restore point itself is not undoable, but it is what makes the rest recoverable.
  if (entry.undoable === false && !entry.always_first) return record('irreversible', WARNING_TEXTS.irreversible);
  if (entry.show_warning && entry.warning_text) return record('moderate', entry.warning_text);
  if (entry.requires_reboot) return record('reboot', WARNING_TEXTS.reboot);
  if (entry.risk === 'moderate') return record('moderate', WARNING_TEXTS.moderate);
  return null;
}
