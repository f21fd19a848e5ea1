import { useLayoutEffect } from 'preact/hooks';
import { SCREEN_COMPONENTS } from '../screens';
import { useAppStore, useStore } from '../store/use-store';
import { DialogLayer } from './dialogs/DialogLayer';
import { Sidebar } from './frame/Sidebar';
import { TitleBar } from './frame/TitleBar';
import { LaunchOverlay } from './launch/LaunchOverlay';
import { startLaunch } from './launch/start-launch';
import { Toasts } from './toasts/Toasts';
import './frame/frame.css';

/** The frame around the open screen; it reads only which screen that is. */
export function Root({ win = window }: { win?: Window }) {
  const store = useAppStore();
  const screen = useStore((state) => state.ui.screen);
  // A layout effect, so that the requests leave as soon as the first render is committed instead
  // of after the browser has laid out and painted it: the core answers while the page paints.
  useLayoutEffect(() => startLaunch(store, win), [store, win]);
  const Screen = SCREEN_COMPONENTS[screen];

  return (
    <>
      <div class="frame">
        <TitleBar />
        <div class="frame-body">
          <Sidebar />
          <main class="content">
            <Screen />
          </main>
        </div>
      </div>
      <DialogLayer />
      <Toasts />
      <LaunchOverlay />
    </>
  );
}
