import { installTransport } from '../../src/bridge/client';
import { createMockTransport, type MockHandler, type MockTransport } from '../../src/bridge/transports/mock';
import type { BatchPair, DriftReport, RestorePointStatus, TweakItem } from '../../src/bridge/types';
import { withoutHidden } from '../../src/catalogue/catalogue';
import type { Catalogue } from '../../src/catalogue/types';
import { builtInCatalogue } from './builtin-catalogue';

/** A core that answers every launch request quickly and uneventfully. */
export const QUIET_LAUNCH: Record<string, MockHandler> = {
  // No web service: the refresh fails as the core words it.
  refresh_catalogue: () => {
    throw 'Catalogue refresh failed: could not connect';
  },
  check_drift: () => [],
  update_check: () => ({ available: false, version: '0.1.79' }),
  is_laptop: () => false,
  get_system_info: () => ({ cpu_brand: 'Test CPU', kernel_version: '22631' }),
  send_telemetry_ping: () => null,
  fetch_tweak_stats: () => ({}),
  fetch_games: () => ({}),
  stop_game_monitor: () => null,
  get_live_stats: () => ({ cpu_usage: 12, memory_used_gb: 8, memory_total_gb: 16, process_count: 200, gpu_usage: 40, uptime_secs: 100 }),
};

/** What the simulated core holds and how the simulated Windows behaves. */
export interface CoreSetup {
  /** The catalogue the core holds; the built-in one by default. */
  catalogue?: Catalogue;
  applied?: string[];
  /** Lines of the activity log, newest first. */
  log?: string[];
  elevated?: boolean;
  /** Whether a Korvane restore point was made on this PC before. */
  recorded?: boolean;
  /** What Windows does when asked for a restore point. */
  windows?: 'makes' | { makesNone: string | null } | { fails: string };
  /** Tweak id to the error its apply or undo fails with. */
  failures?: Record<string, string>;
  /** Applied tweak id to the option it was applied with. */
  options?: Record<string, string>;
  /** Applied under an older definition. */
  stale?: string[];
  /** What the launch's drift check finds. */
  drift?: DriftReport[];
}

export interface SimulatedCore {
  applied: Set<string>;
  /** Applied tweak id to the option it was applied with. */
  options: Map<string, string>;
  log: string[];
  recorded: boolean;
}

/** The time every simulated log line carries. */
export const LOG_TIME = '[10:00:00] ';
const UNKNOWN = "this Korvane's catalogue has no such tweak";

/**
 * The core's tweak workflow, in miniature: it holds the catalogue, the applied records, the
 * restore-point record and the activity log, runs batches in the core's order with its skips, and
 * sends "restore-point", "tweak-progress" and "activity-log" as the core does.
 */
function workflow(mock: MockTransport, setup: CoreSetup, core: SimulatedCore): Record<string, MockHandler> {
  const catalogue = withoutHidden(setup.catalogue ?? builtInCatalogue);
  const failures = setup.failures ?? {};
  const name = (id: string) => catalogue[id]?.name ?? id;
  const log = (...messages: string[]) => {
    for (const message of messages) core.log.unshift(`${LOG_TIME}${message}`);
    core.log.splice(200);
    mock.emit('activity-log', { lines: [...core.log] });
  };
  const restorePoint = (status: string, reason: string | null = null) => mock.emit('restore-point', { status, reason });

  /** Runs the tweaks one by one with their progress events; the [id, error] pairs. */
  const run = (ids: string[], busy: 'applying' | 'undoing', change: (id: string) => void): BatchPair[] =>
    ids.map((id, index) => {
      mock.emit('tweak-progress', { id, index, total: ids.length, status: busy, error: null });
      const error = failures[id] ?? null;
      if (error === null) change(id);
      mock.emit('tweak-progress', { id, index, total: ids.length, status: error ? 'error' : 'done', error });
      return [id, error];
    });
  const answer = (outcome: string, results: BatchPair[], skipped: unknown[], point: unknown = null) => ({
    outcome,
    results,
    skipped,
    applied: results.filter(([, error]) => error === null).length,
    failed: results.filter(([, error]) => error !== null).length,
    restore_point: point,
  });

  /** Makes the restore point before a batch; the status, and the reason when there is one. */
  const makePoint = (): [RestorePointStatus, string | null] => {
    log('Creating restore point…');
    restorePoint('creating');
    const windows = setup.windows ?? 'makes';
    if (setup.elevated === false) {
      log('⚠ Restore point skipped — run Korvane as Administrator to enable this');
      restorePoint('not_elevated');
      return ['not_elevated', null];
    }
    if (windows === 'makes') {
      core.recorded = true;
      log('✓ Restore point created');
      restorePoint('made');
      return ['made', null];
    }
    if ('fails' in windows) {
      log('⚠ Restore point failed — run as Administrator and try again');
      restorePoint('failed', windows.fails);
      return ['failed', windows.fails];
    }
    log(`⚠ No restore point was made — ${windows.makesNone ?? 'Windows added no restore point to its list.'}`);
    restorePoint('not_made', windows.makesNone);
    return ['not_made', windows.makesNone];
  };

  /** One tweak, as apply_tweak, undo_tweak and restore_previous_values run it. */
  const single = (
    args: Record<string, unknown>,
    [busy, done, failed]: [(name: string) => string, string, string],
    change: (id: string) => void,
  ) => {
    const id = String(args.tweakId);
    if (!catalogue[id]) throw `${UNKNOWN}: ${id}`;
    log(busy(name(id)));
    const error = failures[id];
    if (error) {
      log(`✗ ${name(id)}: ${failed}`);
      throw error;
    }
    change(id);
    log(`✓ ${done}${name(id)}`);
    return id;
  };

  const restoreDeprecated = () => {
    const due = [...core.applied].filter((id) => catalogue[id]?.deprecated && catalogue[id]?.auto_restore_deprecated);
    const results = due.map((id) => ({ id, error: failures[id] ?? null }));
    for (const { id, error } of results) {
      if (error === null) core.applied.delete(id);
      log(error === null ? `Deprecated tweak restored to default: ${name(id)}` : `Deprecated restore failed: ${name(id)}`);
    }
    return results;
  };

  return {
    get_catalogue: () => ({ version: 1, source: 'built-in', tweaks: catalogue }),
    get_applied_tweaks: () => [...core.applied],
    get_stale_tweaks: () => setup.stale ?? [],
    restore_deprecated_tweaks: restoreDeprecated,
    launch_scan: () => {
      const deprecated = restoreDeprecated();
      const applied = [...core.applied];
      const stale = (setup.stale ?? []).filter((id) => core.applied.has(id));
      const drift = (setup.drift ?? []).filter(({ id, values }) => core.applied.has(id) && values.length > 0);
      for (const { id } of drift) log(`⚠ Changed back by Windows: ${name(id)}`);
      return {
        applied,
        options: Object.fromEntries([...core.options].filter(([id]) => core.applied.has(id))),
        deprecated,
        stale,
        drift,
      };
    },
    is_elevated: () => setup.elevated !== false,
    is_restore_point_recorded: () => core.recorded,
    load_log: () => [...core.log],
    clear_log: () => {
      core.log.length = 0;
      mock.emit('activity-log', { lines: [] });
      return null;
    },
    apply_tweaks_batch: (args) => {
      const items = args.items as TweakItem[];
      const skipped: { id: string; reason: string }[] = [];
      const ids: string[] = [];
      for (const { id, option } of items) {
        const entry = catalogue[id];
        if (ids.includes(id)) continue;
        if (!entry) skipped.push({ id, reason: UNKNOWN });
        else if (option !== undefined && !entry.options?.some((one) => one.id === option)) {
          skipped.push({ id, reason: `it has no option "${option}"` });
        } else ids.push(id);
      }
      ids.sort((a, b) => Number(Boolean(catalogue[b]!.always_first)) - Number(Boolean(catalogue[a]!.always_first)));
      if (ids.length === 0) return answer('nothing', [], skipped);
      let point: [RestorePointStatus, string | null] = ['recorded', null];
      if (!core.recorded && args.restorePoint === 'skip') {
        point = ['skipped', null];
        log('Going on without a restore point');
      } else if (!core.recorded) {
        point = makePoint();
        if (point[0] === 'not_made') {
          log('Batch stopped — no restore point');
          return answer('stopped', [], skipped, { status: point[0], reason: point[1] });
        }
      }
      log(`Applying ${ids.length} tweaks…`);
      const options = new Map(items.map(({ id, option }) => [id, option]));
      const results = run(ids, 'applying', (id) => {
        core.applied.add(id);
        const option = options.get(id);
        if (option === undefined) core.options.delete(id);
        else core.options.set(id, option);
      });
      log(...results.map(([id, error]) => (error === null ? `✓ ${name(id)}` : `✗ ${name(id)}: Failed to apply`)), 'Complete');
      return answer('done', results, skipped, { status: point[0], reason: point[1] });
    },
    undo_tweaks_batch: (args) => {
      const skipped: { id: string; reason: string }[] = [];
      const ids: string[] = [];
      for (const { id } of args.items as TweakItem[]) {
        if (!catalogue[id]) skipped.push({ id, reason: UNKNOWN });
        else if (!core.applied.has(id)) skipped.push({ id, reason: 'it is not applied' });
        else if (catalogue[id]!.undoable === false) skipped.push({ id, reason: 'only Windows System Restore takes it back' });
        else ids.push(id);
      }
      if (ids.length === 0) return answer('nothing', [], skipped);
      log(`Undoing ${ids.length} tweaks...`);
      const results = run(ids, 'undoing', (id) => core.applied.delete(id));
      const failed = results.filter(([, error]) => error !== null).length;
      log(
        ...results.map(([id, error]) => (error === null ? `Undone: ${name(id)}` : `Failed to undo: ${name(id)}`)),
        failed === 0 ? 'Undo complete' : `Undo complete with ${failed} failed`,
      );
      return answer('done', results, skipped);
    },
    apply_tweak: (args) => `${single(args, [(n) => `→ ${n}`, '', 'Failed to apply'], (id) => core.applied.add(id))}: applied`,
    undo_tweak: (args) => `${single(args, [(n) => `↩ ${n}`, 'Undone: ', 'Failed to undo'], (id) => core.applied.delete(id))}: undone`,
    restore_previous_values: (args) =>
      `${single(
        args,
        [(n) => `↩ ${n} (previous values)`, 'Previous values restored: ', 'Failed to restore previous values'],
        (id) => core.applied.delete(id),
      )}: restored`,
  };
}

/**
 * The mock core: quiet launch answers, then the simulated tweak workflow of `setup`, then the
 * test's own handlers, each replacing the one before. `core` shows what the core holds.
 */
export function installMockBridge(
  handlers: Record<string, MockHandler> = {},
  setup: CoreSetup = {},
): MockTransport & { core: SimulatedCore } {
  const core: SimulatedCore = {
    applied: new Set(setup.applied ?? []),
    options: new Map(Object.entries(setup.options ?? {})),
    log: [...(setup.log ?? [])],
    recorded: setup.recorded ?? false,
  };
  const mock = createMockTransport(QUIET_LAUNCH);
  mock.handle(workflow(mock, setup, core));
  mock.handle(handlers);
  installTransport(mock);
  return Object.assign(mock, { core });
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
