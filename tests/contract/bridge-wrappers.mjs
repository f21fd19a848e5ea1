// The page's bridge wrappers against the real core: every wrapper exported by
// ui/src/bridge/commands.ts is called with plausible values, and the command name and argument
// names it sends go to `korvane invoke` on a simulated machine of this run's own. A reply that the
// command is unknown or that an argument is invalid fails the wrapper, as does an argument the
// core does not read: each one is sent again with a value of the wrong type, which the core must
// refuse by that argument's name. The shell's own operations (the window, links, file dialogs,
// quitting), which need a window, must be rows of the shell's operations table in
// shell/bridge_host.cpp, and every argument they are sent must be read by that row's function.
//
// usage: node tests/contract/bridge-wrappers.mjs   (KORVANE_EXE: the program, default build/dev/korvane)
// Ends with "contract: N passed, N failed"; exits 1 when anything failed.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const bridgeDir = join(repoRoot, 'ui/src/bridge');
const korvaneExe = process.env.KORVANE_EXE ?? join(repoRoot, 'build/dev/korvane');

// Plausible calls of each wrapper that takes arguments, one list of arguments per call; optional
// arguments get a call of their own so that their names are checked too. A wrapper without
// parameters is called once with none.
const CALLS = {
  getStaleTweaks: [[['location', 'disable_bgapps']]],
  applyTweak: [['sticky_keys'], ['regional_language_preset', 'uk']],
  undoTweak: [['sticky_keys']],
  applyTweaksBatch: [
    [[{ id: 'location' }]],
    [[{ id: 'disable_bgapps' }, { id: 'regional_language_preset', option: 'au' }], 'skip'],
  ],
  undoTweaksBatch: [[['location', 'disable_bgapps']]],
  restorePreviousValues: [['location']],
  checkDrift: [[[{ id: 'location' }]], [[{ id: 'location' }], true]],
  previewTweaks: [[[{ id: 'activity' }, { id: 'regional_language_preset', option: 'us' }]]],
  readSelection: [['{"format": "korvane-selection", "version": 1, "tweaks": [{"id": "location"}]}', 'mine.json']],
  runSystemRestore: [[1]],
  setStartupEnabled: [['Tray Helper', 'HKCU', false]],
  startGameMonitor: [[['KorvaneContractGame.exe']]],
  sendTelemetryPing: [[['location']]],
  setUsagePingSetting: [[false]],
  openUrl: [['https://korvane.example/help']],
  saveSelectionFile: [['korvane-selection.json', '{"format": "korvane-selection", "version": 1, "tweaks": []}']],
};

const COMMAND_UNKNOWN = /^command \S+ not found$/;
const ARGS_INVALID = /^invalid args `/;

// --- The wrappers, compiled from the page's source --------------------------------------------

/**
 * Compiles `entries` and every module they import relatively to plain ES modules under `outDir`
 * (TypeScript from the page's own node_modules strips the types); the entry modules' URLs.
 */
function compileModules(entries, outDir) {
  const ts = createRequire(join(repoRoot, 'ui/package.json'))('typescript');
  const done = new Map();
  const sourceOf = (base) => [`${base}.ts`, `${base}/index.ts`, base].find((path) => existsSync(path) && path.endsWith('.ts'));
  const compile = (file) => {
    if (done.has(file)) return done.get(file);
    const out = join(outDir, relative(join(repoRoot, 'ui/src'), file)).replace(/\.ts$/, '.mjs');
    done.set(file, out);
    const { outputText } = ts.transpileModule(readFileSync(file, 'utf8'), {
      fileName: file,
      compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022, removeComments: true },
    });
    const text = outputText.replace(/(\bfrom\s*|\bimport\s*\(?\s*)(['"])([^'"]+)\2/g, (whole, lead, quote, specifier) => {
      if (!specifier.startsWith('.')) throw new Error(`${relative(repoRoot, file)} imports package "${specifier}"; the bridge imports none`);
      const source = sourceOf(resolve(dirname(file), specifier));
      if (!source) throw new Error(`${relative(repoRoot, file)}: cannot find the module "${specifier}"`);
      const target = compile(source);
      let path = relative(dirname(out), target);
      if (!path.startsWith('.')) path = `./${path}`;
      return `${lead}${quote}${path}${quote}`;
    });
    mkdirSync(dirname(out), { recursive: true });
    writeFileSync(out, text);
    return out;
  };
  return entries.map((entry) => pathToFileURL(compile(entry)).href);
}

/** Calls every exported wrapper as the page would; the requests each call sent, in order. */
async function recordWrapperCalls(failures) {
  const outDir = mkdtempSync(join(tmpdir(), 'korvane-contract-page-'));
  try {
    const [clientUrl, commandsUrl] = compileModules(
      ['client.ts', 'commands.ts'].map((name) => join(bridgeDir, name)),
      outDir,
    );
    const client = await import(clientUrl);
    const sent = [];
    client.installTransport({
      name: 'contract',
      send: async (request) => {
        sent.push(JSON.parse(JSON.stringify(request)));
        return { id: request.id, ok: true, value: null };
      },
      onEvent() {},
    });
    const wrappers = [];
    for (const [name, value] of Object.entries(await import(commandsUrl))) {
      if (typeof value === 'function') wrappers.push({ file: 'commands.ts', name, fn: value });
    }
    const names = new Set(wrappers.map(({ name }) => name));
    for (const name of Object.keys(CALLS)) {
      if (!names.has(name)) failures.push(`the table of calls names ${name}, which the bridge no longer exports`);
    }
    const calls = [];
    for (const { file, name, fn } of wrappers) {
      const argumentLists = CALLS[name] ?? (fn.length === 0 ? [[]] : null);
      if (!argumentLists) {
        failures.push(`${file}: ${name} takes arguments and has no plausible values in tests/contract/bridge-wrappers.mjs`);
        continue;
      }
      for (const args of argumentLists) {
        const before = sent.length;
        try {
          await fn(...args);
        } catch (error) {
          failures.push(`${name}(${args.map((arg) => JSON.stringify(arg)).join(', ')}) threw: ${error}`);
          continue;
        }
        const requests = sent.slice(before);
        if (requests.length !== 1) {
          failures.push(`${name} sent ${requests.length} requests; a wrapper sends one`);
          continue;
        }
        calls.push({ wrapper: name, cmd: requests[0].cmd, args: requests[0].args });
      }
    }
    return calls;
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

// --- The core's end ---------------------------------------------------------------------------

/**
 * The operations the shell answers itself, from the rows of its table (`{"name", function}` in
 * kShellOperations), each with the argument names its function reads (`string_arg(context, "x")`,
 * `find_member(context.args, "x")` or `read_arg(context.args, "x", ...)`).
 */
function shellOpTable() {
  const file = 'shell/bridge_host.cpp';
  const source = readFileSync(join(repoRoot, file), 'utf8');
  const table = source.match(/\bkShellOperations\[\]\s*=\s*\{([\s\S]*?)\n\};/);
  if (!table) throw new Error(`${file}: no kShellOperations table found; the shell's operations moved`);
  const rows = [...table[1].matchAll(/\{\s*"([a-z_]+)"\s*,\s*([A-Za-z_][A-Za-z0-9_]*)\s*(?:<[^>{}]*>)?\s*\}/g)];
  if (rows.length === 0) throw new Error(`${file}: kShellOperations has no rows that this check can read`);
  const ops = new Map();
  for (const [, op, fn] of rows) {
    // The function's body: from its definition to the first closing brace at the start of a line.
    const start = source.search(new RegExp(`^void ${fn}\\(ShellContext& context\\) \\{`, 'm'));
    if (start < 0) throw new Error(`${file}: the function ${fn} of the row "${op}" was not found`);
    const end = source.indexOf('\n}', start);
    const body = source.slice(start, end < 0 ? undefined : end);
    const reads = /\b(?:string_arg\(\s*context|find_member\(\s*context\.args|read_arg\(\s*context\.args)\s*,\s*"([A-Za-z_]+)"/g;
    ops.set(op, new Set([...body.matchAll(reads)].map((match) => match[1])));
  }
  return ops;
}

function invoke(simRoot, cmd, args) {
  const run = spawnSync(korvaneExe, ['invoke', cmd, JSON.stringify(args)], {
    env: {
      ...process.env,
      KORVANE_SIM_ROOT: simRoot,
      // Nothing listens here: the commands that ask the web service fail at once.
      KORVANE_SERVICE_URL: 'http://127.0.0.1:9',
      KORVANE_WEBSITE_URL: 'http://127.0.0.1:9/',
    },
    encoding: 'utf8',
    timeout: 60_000,
  });
  if (run.error) return { problem: `korvane invoke ${cmd} did not finish: ${run.error.message}` };
  if (run.status === 2) return { problem: `korvane invoke ${cmd} refused its arguments: ${run.stderr.trim()}` };
  let reply;
  try {
    reply = JSON.parse(run.stdout.trim().split('\n').at(-1));
  } catch {
    return { problem: `korvane invoke ${cmd} printed no reply (exit ${run.status}): ${run.stdout}${run.stderr}` };
  }
  return { resolved: run.status === 0, reply };
}

/** A value of another JSON type than `value`. */
const wrongTyped = (value) => (typeof value === 'string' ? 12345 : 'not-a-' + (Array.isArray(value) ? 'list' : typeof value));

/** What is wrong with `call` as the core sees it, or null. */
function checkThroughCore(simRoot, { cmd, args }) {
  const answer = invoke(simRoot, cmd, args);
  if (answer.problem) return answer.problem;
  if (!answer.resolved && typeof answer.reply === 'string' && (COMMAND_UNKNOWN.test(answer.reply) || ARGS_INVALID.test(answer.reply))) {
    return `the core answered ${JSON.stringify(answer.reply)}`;
  }
  for (const [key, value] of Object.entries(args)) {
    const probe = invoke(simRoot, cmd, { ...args, [key]: wrongTyped(value) });
    if (probe.problem) return probe.problem;
    const refusal = `invalid args \`${key}\` for command \`${cmd}\``;
    if (probe.resolved || typeof probe.reply !== 'string' || !probe.reply.startsWith(refusal)) {
      return `the core does not read argument \`${key}\`: with ${JSON.stringify(wrongTyped(value))} it answered ${JSON.stringify(probe.reply)}`;
    }
  }
  return null;
}

function checkInShell(shell, { cmd, args }) {
  const read = shell.get(cmd);
  const unread = Object.keys(args).filter((key) => !read.has(key));
  return unread.length ? `${cmd} reads no argument ${unread.map((key) => `\`${key}\``).join(', ')} (shell/bridge_host.cpp)` : null;
}

// --- The run -----------------------------------------------------------------------------------

let passed = 0;
let failed = 0;
const failures = [];
try {
  if (!existsSync(korvaneExe)) throw new Error(`${korvaneExe} is missing: build the dev tree first (cmake --build --preset dev --target korvane)`);
  const shell = shellOpTable();
  const calls = await recordWrapperCalls(failures);
  if (calls.length === 0) throw new Error('no wrapper was found in ui/src/bridge/commands.ts');
  const simRoot = mkdtempSync(join(tmpdir(), 'korvane-contract-'));
  try {
    for (const call of calls) {
      const inShell = shell.has(call.cmd);
      const problem = inShell ? checkInShell(shell, call) : checkThroughCore(simRoot, call);
      const shown = `${call.wrapper} → ${call.cmd} ${JSON.stringify(call.args)}${inShell ? ' (shell op)' : ''}`;
      if (problem) {
        failed += 1;
        console.log(`FAIL ${shown}: ${problem}`);
      } else {
        passed += 1;
        console.log(`ok   ${shown}`);
      }
    }
  } finally {
    rmSync(simRoot, { recursive: true, force: true });
  }
} catch (error) {
  failures.push(error instanceof Error ? error.message : String(error));
}
for (const failure of failures) console.log(`FAIL ${failure}`);
failed += failures.length;
console.log(`contract: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
