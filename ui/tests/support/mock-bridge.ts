import { installTransport } from '../../src/bridge/client';
import { createMockTransport, type MockHandler, type MockTransport } from '../../src/bridge/transports/mock';

/** A core that answers every launch request quickly and uneventfully. */
export const QUIET_LAUNCH: Record<string, MockHandler> = {
  // No web service: the refresh fails as the core words it.
  fetch_catalogue: () => {
    throw 'Catalogue refresh failed: could not connect';
  },
  load_log: () => [],
  save_log: () => null,
  get_applied_tweaks: () => [],
  check_drift: () => [],
  update_check: () => ({ available: false, version: '0.1.79' }),
  is_laptop: () => false,
  get_system_info: () => ({ cpu_brand: 'Test CPU', kernel_version: '22631' }),
  send_telemetry_ping: () => null,
  fetch_tweak_stats: () => ({}),
  fetch_games: () => ({}),
  stop_game_monitor: () => null,
};

export function installMockBridge(handlers: Record<string, MockHandler> = {}): MockTransport {
  const mock = createMockTransport({ ...QUIET_LAUNCH, ...handlers });
  installTransport(mock);
  return mock;
}

/** A promise the test settles by hand, for requests that must stay pending. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
