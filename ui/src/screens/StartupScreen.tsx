import { ScreenHeader } from '../shell/frame/ScreenHeader';

export function StartupScreen() {
  return (
    <div class="screen-column">
      <ScreenHeader title="Startup" subtitle="Control what launches with Windows." />
    </div>
  );
}
