import type { CatalogueEntry } from '../../catalogue/types';
import { memo } from '../../app/memo';
import { chooseOption } from '../../store/tweaks';
import { useAppStore, useStore } from '../../store/use-store';
import { chosenOption } from '../../tweaks/resolve';

/** The tweak's variants; a choice is stored at once and never toggles the card. */
export const OptionSelector = memo(function OptionSelector({ id, entry }: { id: string; entry: CatalogueEntry }) {
  const store = useAppStore();
  const current = chosenOption(entry, useStore((state) => state.tweaks.options[id]));
  return (
    <div class="tweak-option" onClick={(event) => event.stopPropagation()}>
      <select
        class="tweak-option-select"
        aria-label={`${entry.name} option`}
        value={current?.id}
        onChange={(event) => chooseOption(store, id, event.currentTarget.value)}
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
});
