import type { Catalogue } from '../../src/catalogue/types';
import { entry } from './optimiser-harness';

export const MODERATE_TEXT = 'Stops services some apps need.';
export const REBOOT_TEXT = 'This tweak needs a Windows reboot before the change fully takes effect.';
export const IRREVERSIBLE_TEXT = 'This change is recovered through Windows System Restore instead of the individual Undo button.';

/**
 * One tweak per card variant. On the harness's desktop: "telemetry" is in both profiles and
 * "disable_game_dvr" in Recommended (and, being tagged "gpu", recommended for the rig); the
 * next three each draw a different warning; "disable_usb_suspend" is left out on a laptop.
 */
export const catalogue: Catalogue = {
  telemetry: entry('Disable Telemetry', { category: 'privacy', impact: 'medium', tags: ['privacy', 'fps'] }),
  disable_game_dvr: entry('Disable Game DVR', { impact: 'high', tags: ['system', 'fps', 'gpu', 'latency', 'ram'] }),
  services: entry('Optimise Background Services', {
    impact: 'high',
    risk: 'moderate',
    show_warning: true,
    warning_text: MODERATE_TEXT,
  }),
  timer_resolution: entry('Timer Resolution', { impact: 'low', requires_reboot: true, tags: ['latency', 'cpu'] }),
  storage_sense_setup: entry('Storage Sense', { category: 'system', impact: 'low', undoable: false }),
  disable_usb_suspend: entry('Disable USB Suspend', { impact: 'low', laptop_warning: 'Drains the battery faster.' }),
  keyboard_preset: entry('Keyboard & Date Format', {
    category: 'preferences',
    impact: 'low',
    options: [
      { id: 'us', label: 'US', description: 'MM/DD/YYYY dates.' },
      { id: 'uk', label: 'UK', description: 'DD/MM/YYYY dates.' },
    ],
  }),
};
