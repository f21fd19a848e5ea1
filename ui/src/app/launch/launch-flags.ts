import type { AppState } from '../../store/store';

export interface LaunchFlags {
  updateInstalling: boolean;
  updateVersion: string;
  updateChecked: boolean;
  /** The core's catalogue has been read (or the read failed). */
  catalogueLoaded: boolean;
  storeReady: boolean;
  systemInfoDone: boolean;
  laptopDone: boolean;
}

export interface OverlayText {
  title: string;
  detail: string;
}

/** The first row whose condition holds. */
export function overlayText(flags: LaunchFlags): OverlayText {
  if (flags.updateInstalling) {
    const what = flags.updateVersion ? `v${flags.updateVersion}` : 'the latest update';
    return { title: 'Updating Korvane', detail: `Installing ${what}. Korvane will restart automatically.` };
  }
  if (!flags.updateChecked) {
    return { title: 'Checking for updates', detail: 'Making sure you have the newest fixes before the app opens.' };
  }
  if (!flags.catalogueLoaded || !flags.storeReady) {
    return { title: 'Scanning optimisations', detail: 'Checking applied tweaks and queue state.' };
  }
  if (!flags.systemInfoDone || !flags.laptopDone) {
    return { title: 'Scanning your PC', detail: 'Reading CPU, GPU, memory, laptop, and compatibility details.' };
  }
  return { title: 'Opening Korvane', detail: 'Ready.' };
}

/**
 * The overlay lifts once every launch task has ended and no update is installing. The usage ping
 * is not one of them: it goes once the scan is done, and telemetry never delays the user.
 */
export function overlayLifted(flags: LaunchFlags): boolean {
  return (
    !flags.updateInstalling &&
    flags.updateChecked &&
    flags.catalogueLoaded &&
    flags.storeReady &&
    flags.systemInfoDone &&
    flags.laptopDone
  );
}

export function selectLaunchFlags({ updater, tweaks, machine }: AppState): LaunchFlags {
  return {
    updateInstalling: updater.installing,
    updateVersion: updater.version,
    updateChecked: updater.checked,
    catalogueLoaded: tweaks.catalogueLoaded,
    storeReady: tweaks.ready,
    systemInfoDone: machine.systemInfoDone,
    laptopDone: machine.laptopDone,
  };
}
