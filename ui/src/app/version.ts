/** The running version; the updater compares the manifest's against it. */
export const APP_VERSION = '0.1.79';
