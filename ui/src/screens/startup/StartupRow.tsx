import type { StartupProgram } from '../../bridge';
import { hiveLabel, isLocked, isSystemEntry, switchTitle } from './startup-entry';

interface RowProps {
  entry: StartupProgram;
  elevated: boolean;
  running: boolean;
  onToggle(entry: StartupProgram): void;
}

/** One startup entry: name, where it lives, its command line and its switch. */
export function StartupRow({ entry, elevated, running, onToggle }: RowProps) {
  const system = isSystemEntry(entry);
  const blocked = isLocked(entry, elevated) || running;
  return (
    <li class={`startup-row${entry.enabled ? '' : ' startup-row-off'}`} data-testid="startup-row">
      <div class="startup-row-body">
        <div class="startup-row-title">
          <span class="startup-name" title={entry.name}>
            {entry.name}
          </span>
          <span class={`chip ${system ? 'chip-amber' : 'chip-grey'}`}>{hiveLabel(entry.hive)}</span>
          {!entry.enabled && <span class="chip chip-red">DISABLED</span>}
        </div>
        <p class="startup-command" title={entry.command}>
          {entry.command}
        </p>
      </div>
      <button
        type="button"
        role="switch"
        class={`switch${entry.enabled ? ' switch-on' : ''}`}
        aria-checked={entry.enabled}
        aria-label={entry.name}
        title={switchTitle(entry, elevated)}
        disabled={blocked}
        onClick={() => onToggle(entry)}
      >
        <span class="switch-knob" />
      </button>
    </li>
  );
}
