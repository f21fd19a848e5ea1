import type { CatalogueEntry, TweakOption } from '../catalogue/types';

export const OPTIONS_KEY = 'korvane:tweak_options:v1';

/** Tweak id to chosen option id; anything unreadable counts as no choice. */
export function readChosenOptions(storage: Storage): Record<string, string> {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(OPTIONS_KEY) ?? 'null');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed as Record<string, string>;
  } catch {
    // An unreadable choice counts as none.
  }
  return {};
}

/** The option in force: the chosen one when the entry has it, else the first. */
export function chosenOption(entry: CatalogueEntry, chosenId: string | undefined): TweakOption | undefined {
  const options = entry.options ?? [];
  return options.find((option) => option.id === chosenId) ?? options[0];
}

/** What is sent to the core: the entry with its chosen option folded in. */
export function resolveDefinition(entry: CatalogueEntry, chosenId: string | undefined): CatalogueEntry {
  const option = chosenOption(entry, chosenId);
  if (!option) return entry;
  const resolved: CatalogueEntry = {
    ...entry,
    name: `${entry.name} - ${option.label}`,
    description: option.description ? `${entry.description} ${option.description}` : entry.description,
  };
  if (option.registry !== undefined) resolved.registry = option.registry;
  if (option.apply_script !== undefined) resolved.apply_script = option.apply_script;
  if (option.undo_script !== undefined) resolved.undo_script = option.undo_script;
  return resolved;
}
