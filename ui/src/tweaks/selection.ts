// What a selection file means on this machine: the applied tweaks written out, and a file the
// core has read put into the queue under the rules that gate queueing by hand.
import type { TweakItem } from '../bridge';
import type { Catalogue, CatalogueEntry } from '../catalogue/types';
import { chosenOption } from './resolve';
import { entryOf, isCompatible, MEDAL_EXCLUDED, X3D_EXCLUDED, type MachineFacts } from './rules';
import type { TweakStates } from './types';

/** One tweak of a selection file, with the option it applies with for an entry with options. */
export type SelectionItem = TweakItem;

/**
 * A selection file's text as `korvane export` writes it: two-space indented JSON ending with a
 * new line. Reading one is the core's (`read_selection`), as strict as the command line.
 */
export function writeSelection(tweaks: readonly SelectionItem[]): string {
  const items = tweaks.map(({ id, option }) => (option === undefined ? { id } : { id, option }));
  return `${JSON.stringify({ format: 'korvane-selection', version: 1, tweaks: items }, null, 2)}\n`;
}

export interface SkippedItem {
  id: string;
  reason: string;
}

export interface ImportPlan {
  /** The ids to queue, in file order, each with the option that will apply (none without options). */
  queue: { id: string; option?: string }[];
  skipped: SkippedItem[];
}

/** The applied tweaks of the catalogue in use, in catalogue order, each with the option it was applied with. */
export function selectionOfApplied(
  catalogue: Catalogue,
  states: TweakStates,
  chosenOptions: Record<string, string>,
): SelectionItem[] {
  return Object.keys(catalogue)
    .filter((id) => states[id]?.status === 'applied')
    .map((id) => {
      const option = chosenOption(catalogue[id]!, chosenOptions[id]);
      return option ? { id, option: option.id } : { id };
    });
}

/** Why `option` cannot be used with the entry, or null; no option is always fine (the first applies). */
function optionProblem(entry: CatalogueEntry, option: string | undefined): string | null {
  if (option === undefined) return null;
  const options = entry.options ?? [];
  if (options.length === 0) return `it has no options, so "${option}" cannot be chosen`;
  if (options.some(({ id }) => id === option)) return null;
  return `it has no option "${option}" (its options: ${options.map(({ id }) => id).join(', ')})`;
}

function incompatibility(entry: CatalogueEntry, facts: MachineFacts): string {
  if (entry.disabled) return entry.disabled_reason ? `it is disabled: ${entry.disabled_reason}` : 'it is disabled';
  if (entry.deprecated) return 'it is deprecated';
  if (entry.compatibility === 'windows_11' && !facts.windows11) return 'it needs Windows 11';
  if (entry.compatibility === 'nvidia' && !facts.nvidia) return 'it needs an NVIDIA graphics card';
  return 'it is not offered';
}

/** Why this machine keeps a compatible tweak off its lists, or null. */
function exclusion(id: string, entry: CatalogueEntry, facts: MachineFacts): string | null {
  if (facts.battery && entry.laptop_warning) return 'it costs battery life on a PC with a battery';
  if (facts.x3d && X3D_EXCLUDED.includes(id)) return "it works against the X3D processor's own core management";
  if (facts.medal && MEDAL_EXCLUDED.includes(id)) return 'Medal switches Game Mode itself';
  return null;
}

/**
 * Checks every item of a file against the catalogue in use and this machine: ids the catalogue
 * lacks, options the entry lacks, tweaks this PC cannot take or is not offered, and tweaks
 * already applied are skipped with their reason; an id is never guessed.
 */
export function planImport(
  items: readonly SelectionItem[],
  catalogue: Catalogue,
  states: TweakStates,
  facts: MachineFacts,
): ImportPlan {
  const plan: ImportPlan = { queue: [], skipped: [] };
  const skip = (id: string, reason: string) => plan.skipped.push({ id, reason });
  for (const { id, option } of items) {
    const entry = entryOf(catalogue, id);
    if (!entry) {
      skip(id, "this Korvane's catalogue has no such tweak");
      continue;
    }
    const problem = optionProblem(entry, option);
    if (problem) {
      skip(id, problem);
      continue;
    }
    if (!isCompatible(catalogue, id, facts)) {
      skip(id, `not compatible with this PC: ${incompatibility(entry, facts)}`);
      continue;
    }
    const excluded = exclusion(id, entry, facts);
    if (excluded) {
      skip(id, `not offered on this PC: ${excluded}`);
      continue;
    }
    if (states[id]?.status === 'applied') {
      skip(id, 'it is already applied');
      continue;
    }
    const inForce = chosenOption(entry, option);
    plan.queue.push(inForce ? { id, option: inForce.id } : { id });
  }
  return plan;
}

/** The states with exactly the planned ids queued; applied tweaks and those busy stay as they are. */
export function withImportedQueue(states: TweakStates, plan: ImportPlan): TweakStates {
  const wanted = new Set(plan.queue.map(({ id }) => id));
  const next: TweakStates = {};
  for (const [id, state] of Object.entries(states)) {
    const idle = state.status === 'idle' || state.status === 'error';
    next[id] = idle ? { ...state, enabled: wanted.has(id) } : state;
  }
  return next;
}
