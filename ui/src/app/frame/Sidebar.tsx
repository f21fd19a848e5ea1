import { SCREENS, type ScreenEntry } from '../../screens';
import type { ScreenId } from '../../store/store';
import { setScreen } from '../../store/ui';
import { useAppStore, useStore } from '../../store/use-store';
import { appliedIds } from '../../tweaks/states';
import { APP_VERSION } from '../version';
import { Logo } from './Logo';

export function Sidebar() {
  const store = useAppStore();
  const current = useStore((state) => state.ui.screen);
  const appliedCount = useStore((state) => appliedIds(state.tweaks.states).length);
  const onSelect = (id: ScreenId) => setScreen(store, id);
  const item = (screen: ScreenEntry) => (
    <SidebarItem
      key={screen.id}
      screen={screen}
      active={screen.id === current}
      badge={screen.id === 'recovery' ? appliedCount : 0}
      onSelect={onSelect}
    />
  );
  return (
    <nav class="sidebar">
      <div class="sidebar-brand">
        <Logo size={34} />
        <div>
          <div class="sidebar-name">Korvane</div>
          <div class="sidebar-version">v{APP_VERSION}</div>
        </div>
      </div>
      {SCREENS.filter((screen) => screen.id !== 'settings').map(item)}
      <div class="sidebar-gap" />
      {SCREENS.filter((screen) => screen.id === 'settings').map(item)}
    </nav>
  );
}

interface SidebarItemProps {
  screen: ScreenEntry;
  active: boolean;
  badge: number;
  onSelect(id: ScreenId): void;
}

function SidebarItem({ screen, active, badge, onSelect }: SidebarItemProps) {
  const Icon = screen.icon;
  return (
    <button
      type="button"
      class={`sidebar-item${active ? ' sidebar-item-active' : ''}`}
      title={screen.title}
      aria-current={active ? 'page' : undefined}
      onClick={() => onSelect(screen.id)}
    >
      <Icon size={17} />
      <span class="sidebar-label">{screen.label}</span>
      {badge > 0 && <span class="count-badge sidebar-badge" data-testid={`badge-${screen.id}`}>{badge}</span>}
    </button>
  );
}
