import { useApp } from '../../shell/app-context';

/** Shown when the launch found applied tweaks whose values Windows (or anything else) changed back. */
export function DriftNotice() {
  const { store, setScreen } = useApp();
  const count = Object.keys(store.drift).filter((id) => store.states[id]?.status === 'applied').length;
  if (count === 0) return null;
  const what = count === 1 ? '1 applied tweak was' : `${count} applied tweaks were`;
  return (
    <div class="dash-notice dash-notice-drift" role="status" data-testid="drift-notice">
      <p>{`⚠ ${what} changed back by Windows since Korvane applied ${count === 1 ? 'it' : 'them'}.`}</p>
      <button type="button" class="button" onClick={() => setScreen('recovery')}>
        Review in Recovery
      </button>
    </div>
  );
}
