import type { RestorePoint } from '../../bridge';
import { isRecommended } from './recovery-lists';
import { formatCreationTime } from './recovery-text';

interface RestorePointListProps {
  points: RestorePoint[];
  selected: number | null;
  disabled: boolean;
  onSelect(sequenceNumber: number): void;
}

export function RestorePointList({ points, selected, disabled, onSelect }: RestorePointListProps) {
  return (
    <div class="restore-points" role="radiogroup" aria-label="Restore points">
      {points.map((point) => {
        const chosen = point.sequence_number === selected;
        return (
          <button
            key={point.sequence_number}
            type="button"
            role="radio"
            aria-checked={chosen}
            class={`restore-point${chosen ? ' restore-point-selected' : ''}`}
            data-testid="restore-point"
            disabled={disabled}
            onClick={() => onSelect(point.sequence_number)}
          >
            <span class="restore-radio" aria-hidden="true" />
            <span class="restore-point-body">
              <span class="restore-point-title">
                <strong>{point.description}</strong>
                {isRecommended(point) && <span class="chip chip-lime">Recommended</span>}
              </span>
              <span class="restore-point-time">{formatCreationTime(point.creation_time)}</span>
            </span>
          </button>
        );
      })}
    </div>
  );
}
