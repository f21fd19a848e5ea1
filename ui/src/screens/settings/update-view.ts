import type { UpdaterSlice as UpdateState } from '../../store/store';

export interface UpdateView {
  pill: string;
  /** Lime while an update is on its way in or waiting to be installed. */
  lit: boolean;
  button: string;
  canInstall: boolean;
}

export function updateView({ installing, ready, version }: UpdateState): UpdateView {
  if (installing) return { pill: 'Installing update', lit: true, button: 'Updating...', canInstall: false };
  if (ready) return { pill: `Update v${version} available`, lit: true, button: 'Install update', canInstall: true };
  return { pill: 'Up to date', lit: false, button: 'No update available', canInstall: false };
}
