import { Logo } from '../shell/frame/Logo';
import { APP_VERSION } from '../shell/version';
import { SettingsFacts } from './settings/SettingsFacts';
import { SettingsTiles } from './settings/SettingsTiles';
import { SiteLinks } from './settings/SiteLinks';
import { UpdatePanel } from './settings/UpdatePanel';
import { UsagePingPanel } from './settings/UsagePingPanel';
import { useUsagePing } from './settings/use-usage-ping';
import { useWebsite } from './settings/use-website';
import './settings/settings.css';

// The settings screen has its own title block instead of the common screen header.
export function SettingsScreen() {
  const site = useWebsite();
  const ping = useUsagePing();
  return (
    <div class="screen-column settings">
      <header class="settings-title">
        <Logo size={44} />
        <div>
          <h1 class="screen-title">Settings</h1>
          <p class="screen-subtitle">Korvane v{APP_VERSION}</p>
        </div>
      </header>
      <UpdatePanel />
      <SettingsTiles pingOn={ping.enabled} />
      <SettingsFacts site={site} />
      <UsagePingPanel ping={ping} />
      <SiteLinks site={site} />
    </div>
  );
}
