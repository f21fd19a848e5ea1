import type { WarningRecord } from '../../tweaks/types';

/** The warning a tweak draws here, in its kind's colours. */
export function WarningBox({ warning }: { warning: WarningRecord }) {
  return (
    <p
      class="tweak-warning"
      data-testid="tweak-warning"
      data-kind={warning.kind}
      style={{ color: warning.color, background: warning.bg, borderColor: warning.border }}
    >
      <span aria-hidden="true">⚠️</span> <strong>{warning.label}:</strong> {warning.text}
    </p>
  );
}
