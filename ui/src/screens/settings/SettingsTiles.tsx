import { selectRules } from '../../store/rules';
import { shallowEqual, useStore } from '../../store/use-store';
import { useRestorePointRecorded } from '../use-restore-record';

/** `pingOn`: whether the launch checks include the usage ping (null while not known). */
export function SettingsTiles({ pingOn }: { pingOn: boolean | null }) {
  const [applied, eligible] = useStore((state) => {
    const rules = selectRules(state);
    return [rules.appliedEligible, rules.eligible.length];
  }, shallowEqual);
  const recorded = useRestorePointRecorded();
  return (
    <div class="settings-tiles">
      <Tile label="Optimisations applied" value={`${applied} / ${eligible}`} />
      <Tile label="Restore point" value={recorded ? 'Recorded' : 'Created before tweaks'} tone={recorded ? 'tone-lime' : ''} />
      <Tile label="Launch checks" value={pingOn === false ? 'Updates, scans' : 'Updates, scans, usage ping'} />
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
