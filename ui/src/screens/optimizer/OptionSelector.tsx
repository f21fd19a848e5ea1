import type { CatalogueEntry } from '../../catalogue/types';
import { useApp } from '../../shell/app-context';
import { chosenOption } from '../../tweaks/resolve';

/** The tweak's variants; a choice is stored at once and never toggles the card. */
export function OptionSelector({ id, entry }: { id: string; entry: CatalogueEntry }) {
  const { store } = useApp();
  const current = chosenOption(entry, store.chosenOptions[id]);
  return (
    <div class="tweak-option" onClick={(event) => event.stopPropagation()}>
      <select
        class="tweak-option-select"
        aria-label={`${entry.name} option`}
        value={current?.id}
        onChange={(event) => store.chooseOption(id, event.currentTarget.value)}
      >
        {entry.options!.map((option) => (
          <option key={option.id} value={option.id}>
            {option.label}
          </option>
        ))}
      </select>
      {current?.description && <span class="tweak-option-description">{current.description}</span>}
    </div>
  );
}
