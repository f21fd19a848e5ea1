import type { TweakItem } from '../bridge';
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

/**
 * The entry as the review shows it: named and described with the chosen option. Display only:
 * the core resolves what runs from the id and the option.
 */
export function displayedEntry(entry: CatalogueEntry, chosenId: string | undefined): CatalogueEntry {
  const option = chosenOption(entry, chosenId);
  if (!option) return entry;
  return {
    ...entry,
    name: `${entry.name} - ${option.label}`,
    description: option.description ? `${entry.description} ${option.description}` : entry.description,
  };
}

/** What the core is asked to apply for a tweak: its id, and the option in force for an entry with options. */
export function tweakItem(entry: CatalogueEntry | undefined, id: string, chosenId: string | undefined): TweakItem {
  const option = entry && chosenOption(entry, chosenId);
  return option ? { id, option: option.id } : { id };
}
