import { Activity } from 'lucide-preact';
import type { UsagePing } from './use-usage-ping';

/** Every field of the ping's body, in plain words; the core sends exactly these. */
export const USAGE_PING_TEXT =
  'Once per launch Korvane sends its web service the app version, a random machine identifier, ' +
  'the processor, its core count, the memory size, the graphics adapter, the motherboard, the ' +
  "Windows version, whether this PC is a laptop, a one-way hash of the computer's name, and the " +
  'ids of the tweaks applied. Switched off, nothing is sent. The choice holds for every account on ' +
  'this PC; only an administrator can change it.';

/** What the launch ping carries, and the switch that stops it. */
export function UsagePingPanel({ ping }: { ping: UsagePing }) {
  const on = ping.enabled === true;
  return (
    <section class="settings-panel settings-ping" aria-labelledby="settings-ping-title">
      <Activity class="settings-panel-icon" size={20} aria-hidden="true" />
      <div class="settings-panel-text">
        <h2 id="settings-ping-title">Usage ping</h2>
        <p>{USAGE_PING_TEXT}</p>
      </div>
      <span class={`settings-switch-state${on ? ' tone-lime' : ''}`} data-testid="usage-ping-state">
        {ping.enabled === null ? '' : on ? 'On' : 'Off'}
      </span>
      <button
        type="button"
        role="switch"
        class={`switch${on ? ' switch-on' : ''}`}
        aria-checked={on}
        aria-labelledby="settings-ping-title"
        disabled={ping.enabled === null || ping.saving}
        onClick={() => void ping.toggle()}
      >
        <span class="switch-knob" />
      </button>
    </section>
  );
}
