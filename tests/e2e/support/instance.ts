// A Korvane of its own for a journey: `korvane --serve` on a fresh simulated machine (or one a
// previous launch left), described by machine.json and prepared with `korvane reg`, talking to
// the run's test web service. The shared instance of global-setup serves the journeys that do
// not change the machine.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test as base } from '@playwright/test';
import { korvaneExe } from './machine';
import { servingLines } from './serve';

export interface Instance {
  url: string;
  simRoot: string;
  /** `korvane reg <args>` on this machine; its standard output. */
  reg(...args: string[]): string;
  /** The activity log as saved to disk, oldest line first, time stamps cut off. */
  savedLog(): string[];
  /** Stops the program; the machine stays for a relaunch. */
  stop(): Promise<void>;
  /** Stops it and starts it again on the same machine. */
  relaunch(): Promise<void>;
}

function environment(simRoot: string, service = process.env.KORVANE_SERVICE): NodeJS.ProcessEnv {
  return {
    ...process.env,
    KORVANE_SIM_ROOT: simRoot,
    KORVANE_SERVICE_URL: service,
    KORVANE_WEBSITE_URL: `${process.env.KORVANE_SERVICE}/`,
  };
}

async function serve(simRoot: string, service?: string): Promise<{ child: ChildProcess; url: string }> {
  const child = spawn(korvaneExe, ['--serve', '--port', '0'], {
    env: environment(simRoot, service),
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return { child, url: await servingLines(child).next() };
}

async function halt(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 15_000);
  await exited;
  clearTimeout(timer);
}

/**
 * The live processes whose environment names `simRoot` as their simulated machine: the program,
 * and whatever it started in a session of its own (an update's installer and the version that
 * installer starts), which no process group reaches.
 */
export function processesOf(simRoot: string): number[] {
  const wanted = `KORVANE_SIM_ROOT=${simRoot}`;
  const found: number[] = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const pid = Number(name);
    if (pid === process.pid || pid === process.ppid) continue;
    let environ: string;
    try {
      // A zombie's environment reads empty: it is already gone.
      environ = readFileSync(`/proc/${name}/environ`, 'latin1');
    } catch {
      continue; // ended meanwhile, or not ours to read
    }
    if (environ.split('\0').includes(wanted)) found.push(pid);
  }
  return found;
}

/** Ends every process of `simRoot` (processesOf): SIGTERM, then SIGKILL for what is left after 5 s. */
export async function endProcessesOf(simRoot: string): Promise<void> {
  for (const [signal, wait] of [['SIGTERM', 5000], ['SIGKILL', 2000]] as const) {
    const pids = processesOf(simRoot);
    if (pids.length === 0) return;
    for (const pid of pids) {
      try {
        process.kill(pid, signal);
      } catch {
        // already gone
      }
    }
    for (const deadline = Date.now() + wait; Date.now() < deadline && processesOf(simRoot).length > 0; ) {
      await new Promise((done) => setTimeout(done, 100));
    }
  }
}

export interface MachineSetup {
  /** machine.json, written before the first start as a user describing the machine would. */
  machine?: Record<string, unknown>;
  /** `korvane reg` commands run before the first start. */
  registry?: string[][];
  /** The web service's address, when it is not the run's test service. */
  service?: string;
}

export async function launch(setup: MachineSetup = {}): Promise<Instance> {
  const simRoot = mkdtempSync(join(tmpdir(), 'korvane-journey-'));
  if (setup.machine) writeFileSync(join(simRoot, 'machine.json'), JSON.stringify(setup.machine));
  const reg = (...args: string[]) =>
    execFileSync(korvaneExe, ['reg', ...args], { env: environment(simRoot), encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  for (const command of setup.registry ?? []) reg(...command);

  let running = await serve(simRoot, setup.service);
  const instance: Instance = {
    url: running.url,
    simRoot,
    reg,
    savedLog() {
      const file = join(simRoot, 'Users/Me/AppData/Roaming/Korvane/audit-log.json');
      if (!existsSync(file)) return [];
      const lines = JSON.parse(readFileSync(file, 'utf8')) as string[];
      return [...lines].reverse().map((line) => line.replace(/^\[[^\]]+\] /, ''));
    },
    async stop() {
      await halt(running.child);
      await endProcessesOf(simRoot);
    },
    async relaunch() {
      await halt(running.child);
      running = await serve(simRoot, setup.service);
      instance.url = running.url;
    },
  };
  return instance;
}

/** Patches the test web service's behaviour for one journey; `reset` undoes every patch. */
export async function serviceControl(patch: Record<string, unknown>): Promise<void> {
  const response = await fetch(`${process.env.KORVANE_SERVICE}/__control`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(patch),
  });
  if (!response.ok) throw new Error(`service control answered ${response.status}: ${await response.text()}`);
}

/** Journeys get `korvane(setup)`; every instance it made is stopped and removed afterwards. */
export const test = base.extend<{ korvane: (setup?: MachineSetup) => Promise<Instance> }>({
  korvane: async ({}, use) => {
    const made: Instance[] = [];
    await use(async (setup) => {
      const instance = await launch(setup);
      made.push(instance);
      return instance;
    });
    for (const instance of made) {
      await instance.stop();
      rmSync(instance.simRoot, { recursive: true, force: true });
    }
  },
});

export { expect } from '@playwright/test';
