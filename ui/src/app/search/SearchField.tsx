import { Search, X } from 'lucide-preact';
import './search-field.css';

interface SearchFieldProps {
  value: string;
  placeholder: string;
  /** The field's accessible name. */
  label: string;
  onChange(text: string): void;
  /** Offers a button that empties the field while it holds text. */
  clearable?: boolean;
  /** The screen's own placement (width, margins). */
  class?: string;
}

/** The search box of the screens' lists. */
export function SearchField({ value, placeholder, label, onChange, clearable = false, class: placement = '' }: SearchFieldProps) {
  return (
    <label class={`search-field ${placement}`}>
      <Search size={15} aria-hidden="true" />
      <input
        type="search"
        placeholder={placeholder}
        aria-label={label}
        value={value}
        onInput={(event) => onChange(event.currentTarget.value)}
      />
      {clearable && value !== '' && (
        <button type="button" class="search-field-clear" aria-label="Clear search" onClick={() => onChange('')}>
          <X size={14} aria-hidden="true" />
        </button>
      )}
    </label>
  );
}
