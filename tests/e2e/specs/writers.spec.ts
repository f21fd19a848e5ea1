// Two writers on one machine at once: the page in serve mode applies and undoes its tweaks while
// `korvane apply` and `korvane undo` run in a loop over other tweaks. Neither may lose the other's
// activity-log lines or change-journal records.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import type { Page, TestInfo } from '@playwright/test';
import { card, goTo, openApp, useBuiltInCatalogue } from '../support/app';
import { expect, test, type Instance } from '../support/instance';
import { invoke, korvaneExe } from '../support/machine';

// The page's batches are of two tweaks and the command line's of one or three, so a block's first
// line ("Applying N tweaks…", "Undoing N tweaks...") tells its writer; the names tell the rest.
const PAGE_TWEAKS = ['disable_bgapps', 'sticky_keys'];
const CLI_SETS = [['location'], ['activity', 'disable_game_dvr', 'consumer_features'], ['disable_cortana']];
const LOOP_MS = 60_000;
// One CLI run takes well under a second; this long means it hangs.
const RUN_LIMIT_MS = 30_000;

useBuiltInCatalogue();

type Writer = 'page' | 'cli';
interface Action {
  kind: 'apply' | 'undo';
  ids: string[];
  /** When the action began (before its process started or its button was pressed). */
  start: number;
}
interface RunResult {
  code: number | null;
  output: string;
}

function runKorvane(machine: Instance, args: string[]): Promise<RunResult> {
  return new Promise((done) => {
    const child = spawn(korvaneExe, args, {
      env: { ...process.env, KORVANE_SIM_ROOT: machine.simRoot },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    const timer = setTimeout(() => {
      output += `\n[killed: still running after ${RUN_LIMIT_MS} ms]`;
      child.kill('SIGKILL');
    }, RUN_LIMIT_MS);
    child.on('close', (code) => {
      clearTimeout(timer);
      done({ code, output });
    });
  });
}

/**
 * Waits for the progress dialog's end and closes it. The count shows with "All done!"; a wrong one
 * is noted, with a picture of the first, and the loop goes on to the checks that follow it.
 */
async function finished(page: Page, info: TestInfo, verb: string): Promise<void> {
  await expect(page.getByText('All done!')).toBeVisible();
  const count = page.getByRole('dialog').getByText(`${PAGE_TWEAKS.length} ${verb}`, { exact: true });
  const shot = info.outputPath(`progress-${verb}-miscounted.png`);
  if (!(await count.isVisible()) && !existsSync(shot)) await page.screenshot({ path: shot, animations: 'disabled' });
  await expect.soft(count).toBeVisible({ timeout: 1_000 });
  await page.getByRole('button', { name: 'Done' }).click();
}

async function pageApply(page: Page, info: TestInfo): Promise<void> {
  await goTo(page, 'Optimiser');
  for (const id of PAGE_TWEAKS) {
    if ((await card(page, id).getAttribute('data-queued')) !== 'true') await card(page, id).getByRole('button', { name: 'Add' }).click();
  }
  await page.getByRole('button', { name: `Apply ${PAGE_TWEAKS.length} Queued` }).click();
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await finished(page, info, 'applied');
}

async function pageUndo(page: Page, info: TestInfo): Promise<void> {
  await goTo(page, 'Recovery');
  await page.getByRole('button', { name: 'Undo All' }).click();
  await finished(page, info, 'undone');
}

/** The lines an action appends, oldest first. */
function blockOf(action: Action, names: Record<string, string>): string[] {
  const count = action.ids.length;
  return action.kind === 'apply'
    ? [`Applying ${count} tweaks…`, ...action.ids.map((id) => `✓ ${names[id]}`), 'Complete']
    : [`Undoing ${count} tweaks...`, ...action.ids.map((id) => `Undone: ${names[id]}`), 'Undo complete'];
}

const isHeader = (message: string) => /^(Applying|Undoing) \d+ tweaks/.test(message);
const isEnd = (message: string) => message === 'Complete' || message.startsWith('Undo complete');
const isResult = (message: string) => !isHeader(message) && !isEnd(message) && !message.includes('restore point') && !message.includes('Restore point');

/** Local time of day "HH:MM:SS" as the latest moment at or before `now` with that time. */
function timeOfDay(text: string, now: number): number {
  const [hours, minutes, seconds] = text.split(':').map(Number);
  const at = new Date(now);
  at.setHours(hours!, minutes!, seconds!, 0);
  return at.getTime() > now ? at.getTime() - 86_400_000 : at.getTime();
}

test('the page and `korvane apply`/`undo` in a loop for a minute: the log and the change journal lose nothing', async ({ page, korvane }, info) => {
  test.setTimeout(LOOP_MS + 120_000);
  const machine = await korvane();
  const { tweaks } = invoke(machine, 'get_catalogue');
  const names: Record<string, string> = Object.fromEntries(Object.entries(tweaks).map(([id, entry]) => [id, (entry as { name: string }).name]));
  const writerOfName = new Map<string, Writer>([
    ...PAGE_TWEAKS.map((id): [string, Writer] => [names[id]!, 'page']),
    ...CLI_SETS.flat().map((id): [string, Writer] => [names[id]!, 'cli']),
  ]);

  await openApp(page, machine);
  // The page's first batch makes the restore point, before the other writer starts.
  await pageApply(page, info);
  const pageActions: Action[] = [];
  const cliRuns: Array<Action & RunResult> = [];

  const loopStart = Date.now();
  const cliLoop = (async () => {
    for (let round = 0; ; round += 1) {
      const ids = CLI_SETS[round % CLI_SETS.length]!;
      for (const kind of ['apply', 'undo'] as const) {
        const start = Date.now();
        cliRuns.push({ kind, ids, start, ...(await runKorvane(machine, [kind, ...ids, '--yes'])) });
        // Ends on an apply, so that set stays applied for the journal check.
        if (kind === 'apply' && Date.now() - loopStart >= LOOP_MS) return;
      }
    }
  })();
  let cliDone = false;
  void cliLoop.then(() => (cliDone = true));

  let shotTaken = false;
  while (!cliDone) {
    for (const kind of ['undo', 'apply'] as const) {
      pageActions.push({ kind, ids: PAGE_TWEAKS, start: Date.now() });
      if (kind === 'undo') await pageUndo(page, info);
      else await pageApply(page, info);
    }
    if (!shotTaken) {
      await goTo(page, 'Recovery');
      await expect(page.getByTestId('applied-row')).toHaveCount(PAGE_TWEAKS.length);
      await page.screenshot({ path: info.outputPath('during-the-loop.png'), animations: 'disabled' });
      shotTaken = true;
    }
  }
  await cliLoop;

  // Every run of the command line did what it says.
  for (const run of cliRuns) {
    const verb = run.kind === 'apply' ? 'applied' : 'undone';
    expect(run.code, `${run.kind} ${run.ids.join(' ')}: ${run.output}`).toBe(0);
    expect(run.output).toContain(`${run.ids.length} ${verb}, 0 failed`);
  }
  expect(cliRuns.length).toBeGreaterThan(20);
  expect(pageActions.length).toBeGreaterThan(2);

  // The log: at most 200 lines, newest first; split by writer, each writer's lines are the end of
  // what it appended, in whole blocks, and one append (a block's results and its end) is never
  // split. A block's first line is appended before its tweaks run, so the other writer's lines
  // may come between it and the rest.
  const stored = invoke(machine, 'load_log') as string[];
  expect(stored.length).toBeLessThanOrEqual(200);
  expect(stored.length).toBeGreaterThan(100);
  const lines = [...stored].reverse().map((line) => {
    const match = /^\[(\d\d:\d\d:\d\d)\] (.*)$/.exec(line);
    if (!match) throw new Error(`not a log line: ${line}`);
    return { time: match[1]!, message: match[2]! };
  });
  // An end whose block the limit cut off names no writer; it is older than all that is checked.
  while (isEnd(lines[0]!.message)) lines.shift();
  const writers: Writer[] = [];
  for (const [index, { message }] of lines.entries()) {
    let writer: Writer | undefined;
    if (isHeader(message)) writer = message.includes(` ${PAGE_TWEAKS.length} tweaks`) ? 'page' : 'cli';
    else if (isEnd(message)) writer = index > 0 ? writers[index - 1] : undefined;
    else if (!isResult(message)) writer = 'page';
    else writer = writerOfName.get(message.replace(/^(✓ |✗ |Undone: |Failed to undo: )/, '').replace(/: Failed to apply$/, ''));
    if (!writer) throw new Error(`line ${index} of the log has no writer: ${message}`);
    writers.push(writer);
  }
  for (let index = 1; index < lines.length; index += 1) {
    if (writers[index] !== writers[index - 1]) {
      expect(isResult(lines[index - 1]!.message), `a ${writers[index]} line inside a ${writers[index - 1]} block at ${index}`).toBe(false);
    }
  }

  const oldest = timeOfDay(lines[0]!.time, Date.now());
  const check = (writer: Writer, expected: string[], mustHold: number) => {
    const own = lines.filter((_, index) => writers[index] === writer).map(({ message }) => message);
    expect(own.length, `${writer} lines after the oldest second of the log`).toBeGreaterThanOrEqual(mustHold);
    expect(own, `${writer} lines`).toEqual(expected.slice(expected.length - own.length));
  };
  const linesOf = (actions: Action[]) => actions.flatMap((action) => blockOf(action, names));
  const after = (actions: Action[]) => actions.filter((action) => action.start >= oldest + 1000);
  const firstPageBatch: Action = { kind: 'apply', ids: PAGE_TWEAKS, start: 0 };
  check('page', ['Creating restore point…', '✓ Restore point created', ...linesOf([firstPageBatch, ...pageActions])], linesOf(after(pageActions)).length);
  check('cli', linesOf(cliRuns), linesOf(after(cliRuns)).length);
  expect(after(cliRuns).length).toBeGreaterThan(5);

  // Both writers' lines are in the page's audit log too, as the core keeps it.
  await goTo(page, 'Recovery');
  await expect(page.getByTestId('audit-lines').locator('li')).toHaveText(invoke(machine, 'load_log'));
  await page.screenshot({ path: info.outputPath('recovery-after-the-loop.png'), animations: 'disabled' });

  // The change journal: a record of every value of every applied tweak, and none of the others.
  const applied = (invoke(machine, 'get_applied_tweaks') as string[]).sort();
  expect(applied).toEqual([...PAGE_TWEAKS, ...cliRuns.at(-1)!.ids].sort());
  const journal = invoke(machine, 'get_change_journal') as Array<{ tweakId: string; path: string; name: string }>;
  const recorded = journal.map(({ tweakId, path, name }) => `${tweakId} ${path}\\${name}`).sort();
  const values = applied.flatMap((id) =>
    (tweaks[id].registry as Array<{ Path: string; Name: string }>).map(({ Path, Name }) => `${id} ${Path}\\${Name}`),
  );
  expect(recorded).toEqual([...new Set(values)].sort());
  // And each value is as its tweak set it.
  expect(invoke(machine, 'check_drift', { items: applied.map((id) => ({ id })) })).toEqual([]);
});
