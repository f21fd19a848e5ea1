import { ScreenHeader } from '../shell/frame/ScreenHeader';

export function DashboardScreen() {
  return (
    <div class="screen-column">
      <ScreenHeader title="Dashboard" subtitle="One-click PC optimisation, with the important system status up front." />
    </div>
  );
}
