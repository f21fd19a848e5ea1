import { Logo } from '../shell/frame/Logo';
import { APP_VERSION } from '../shell/version';

// The settings screen has its own title block instead of the common screen header.
export function SettingsScreen() {
  return (
    <div class="screen-column">
      <header class="settings-title">
        <Logo size={44} />
        <div>
          <h1 class="screen-title">Settings</h1>
          <p class="screen-subtitle">Korvane v{APP_VERSION}</p>
        </div>
      </header>
    </div>
  );
}
