const FACTS: readonly [string, string][] = [
  [
    'Registry safety',
    'Previous registry values are recorded before every change: Undo returns each setting to its Windows default, and Recovery can put back the value you had before. A System Restore point is created before tweaks are first applied when Korvane runs as administrator.',
  ],
  ['Undo support', 'Applied tweaks can be reviewed and reverted in Recovery.'],
];

export function SettingsFacts({ site }: { site: string }) {
  return (
    <dl class="settings-panel settings-facts">
      {FACTS.map(([label, value]) => (
        <div class="settings-fact" key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
      <div class="settings-fact">
        <dt>Website</dt>
        <dd class="tone-lime">{site}</dd>
      </div>
    </dl>
  );
}
