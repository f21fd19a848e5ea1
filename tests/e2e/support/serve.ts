// `korvane --serve --port 0`: the program prints the address to open, with the launch's token,
// once it listens ("Korvane is serving at http://127.0.0.1:<port>/#token=<token>"); an update
// that restarts it prints a second one.
import type { ChildProcess } from 'node:child_process';
import { createInterface } from 'node:readline';

const SERVING_LINE = /^Korvane is serving at (http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]{64})$/;

export interface ServingLines {
  /** Every address printed so far, oldest first. */
  urls: string[];
  /** The next address printed after the `urls.length` seen so far; fails after `timeout` ms, or once nothing can print one. */
  next(timeout?: number): Promise<string>;
}

/** Follows `child`'s standard output (which must be piped) for the addresses it serves at. */
export function servingLines(child: ChildProcess): ServingLines {
  const urls: string[] = [];
  const waiting = new Set<() => void>();
  // Closed once neither the program nor anything it started (the version an update starts
  // writes to the same pipe) can print again.
  let closed = false;
  let failure: Error | undefined;
  // A program that cannot start (missing, or being linked right now) fails the wait, not the run.
  child.once('error', (error) => {
    failure = error;
    for (const wake of [...waiting]) wake();
  });
  const lines = createInterface({ input: child.stdout! });
  lines.on('line', (line) => {
    const match = SERVING_LINE.exec(line);
    if (!match) return;
    urls.push(match[1]!);
    for (const wake of [...waiting]) wake();
  });
  lines.once('close', () => {
    closed = true;
    for (const wake of [...waiting]) wake();
  });
  return {
    urls,
    next(timeout = 60_000) {
      const count = urls.length;
      return new Promise((done, fail) => {
        const check = () => {
          if (urls.length > count) {
            finish();
            done(urls[count]!);
          } else if (failure) {
            finish();
            fail(new Error(`korvane did not start: ${failure.message}`));
          } else if (closed) {
            finish();
            fail(new Error(`korvane ended (exit ${child.exitCode ?? child.signalCode}) before it served`));
          }
        };
        const timer = setTimeout(() => {
          finish();
          fail(new Error(`korvane printed no serving line ${count + 1} within ${timeout} ms`));
        }, timeout);
        const finish = () => {
          clearTimeout(timer);
          waiting.delete(check);
        };
        waiting.add(check);
        check();
      });
    },
  };
}
