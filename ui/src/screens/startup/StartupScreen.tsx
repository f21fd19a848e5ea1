import { Info, ShieldAlert } from 'lucide-preact';
import { ScreenHeader } from '../../app/frame/ScreenHeader';
import { countLine, entryKey, isSystemEntry } from './startup-entry';
import { StartupRow } from './StartupRow';
import { useStartupPrograms } from './use-startup-programs';
import './startup.css';

export function StartupScreen() {
  const { list, elevated, error, isRunning, toggle } = useStartupPrograms();
  const showNote = !elevated && (list?.some(isSystemEntry) ?? false);

  return (
    <div class="screen-column">
      <ScreenHeader title="Startup" subtitle="Control what launches with Windows." />
      <section class="startup-panel">
        <div class="startup-heading">
          <h2>Startup Programs</h2>
          {list && <span class="startup-count">{countLine(list)}</span>}
        </div>
        <p class="startup-info">
          <Info size={15} aria-hidden="true" />
          Programs that launch automatically when Windows starts. Disabling unused ones reduces boot time and
          background CPU usage. Changes take effect on next reboot.
        </p>
        {error && <p class="startup-error tone-red">{error}</p>}
        {!list && !error && <p class="startup-status">Reading startup entries…</p>}
        {list?.length === 0 && <p class="startup-status">No startup programs found.</p>}
        {list && list.length > 0 && (
          <ul class="startup-list">
            {list.map((entry) => (
              <StartupRow
                key={entryKey(entry)}
                entry={entry}
                elevated={elevated}
                running={isRunning(entry)}
                onToggle={(e) => void toggle(e)}
              />
            ))}
          </ul>
        )}
        {showNote && (
          <p class="startup-note tone-amber">
            <ShieldAlert size={14} aria-hidden="true" />
            System entries (yellow) require administrator to toggle.
          </p>
        )}
      </section>
    </div>
  );
}
