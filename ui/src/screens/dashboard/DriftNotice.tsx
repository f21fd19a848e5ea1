import { setScreen } from '../../store/ui';
import { useAppStore, useStore } from '../../store/use-store';

/** Shown when the launch found applied tweaks whose values Windows (or anything else) changed back. */
export function DriftNotice() {
  const store = useAppStore();
  const count = useStore(({ tweaks }) => Object.keys(tweaks.drift).filter((id) => tweaks.states[id]?.status === 'applied').length);
  if (count === 0) return null;
  const what = count === 1 ? '1 applied tweak was' : `${count} applied tweaks were`;
  return (
    <div class="dash-notice dash-notice-drift" role="status" data-testid="drift-notice">
      <p>{`⚠ ${what} changed back by Windows since Korvane applied ${count === 1 ? 'it' : 'them'}.`}</p>
      <button type="button" class="button" onClick={() => setScreen(store, 'recovery')}>
        Review in Recovery
      </button>
    </div>
  );
}
