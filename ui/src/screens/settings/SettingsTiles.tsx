import { useApp } from '../../shell/app-context';
import { useRestorePointRecorded } from '../../shell/state/use-restore-record';

export function SettingsTiles() {
  const { rules } = useApp();
  const recorded = useRestorePointRecorded();
  return (
    <div class="settings-tiles">
      <Tile label="Optimisations applied" value={`${rules.appliedEligible} / ${rules.eligible.length}`} />
      <Tile label="Restore point" value={recorded ? 'Recorded' : 'Created before tweaks'} tone={recorded ? 'tone-lime' : ''} />
      <Tile label="Launch checks" value="Updates, scans, telemetry" />
    </div>
  );
}

function Tile({ label, value, tone = '' }: { label: string; value: string; tone?: string }) {
  return (
    <div class="settings-tile" data-testid="settings-tile">
      <span class="settings-tile-label">{label}</span>
      <span class={`settings-tile-value ${tone}`}>{value}</span>
    </div>
  );
}
