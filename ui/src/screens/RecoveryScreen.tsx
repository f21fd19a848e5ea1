import { ScreenHeader } from '../shell/frame/ScreenHeader';

export function RecoveryScreen() {
  return (
    <div class="screen-column">
      <ScreenHeader title="Recovery" subtitle="Restore points, applied changes, and the audit log." />
    </div>
  );
}
