import { Logo } from '../../app/frame/Logo';
import { APP_VERSION } from '../../app/version';
import { SettingsFacts } from './SettingsFacts';
import { SettingsTiles } from './SettingsTiles';
import { SiteLinks } from './SiteLinks';
import { UpdatePanel } from './UpdatePanel';
import { UsagePingPanel } from './UsagePingPanel';
import { useUsagePing } from './use-usage-ping';
import { useWebsite } from './use-website';
import './settings.css';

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
