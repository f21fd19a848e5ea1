import { Dialog } from './Dialog';
import type { RestoreTone, ReviewState } from '../../store/dialog-state';
import { WhatWillChange } from './WhatWillChange';

const TONE_CLASS: Record<RestoreTone, string> = { ready: 'tone-lime', create: 'tone-amber', admin: 'tone-red' };

interface ReviewDialogProps {
  review: ReviewState;
  onCancel(): void;
  onApply(ids: string[]): void;
}

export function ReviewDialog({ review, onCancel, onApply }: ReviewDialogProps) {
  return (
    <Dialog label="Review Before Applying" onBackdrop={onCancel} panelClass="review">
      <h2 class="dialog-title">Review Before Applying</h2>
      <p class="dialog-subtitle">A quick check before Korvane changes Windows settings.</p>
      <div class="review-tiles">
        <Tile label="Selected" value={review.selectedCount} tone="tone-lime" />
        <Tile label="Admin" value={review.adminCount} tone={review.adminCount > 0 ? 'tone-red' : 'tone-grey'} />
        <Tile label="Reboot" value={review.rebootCount} tone={review.rebootCount > 0 ? 'tone-amber' : 'tone-grey'} />
      </div>
      <div class={`review-restore ${TONE_CLASS[review.restoreTone]}`}>
        <strong>Restore Point</strong>
        <p>{review.restoreStatus}</p>
      </div>
      {review.warnings.length > 0 && (
        <div class="review-warnings">
          <h3>Warnings</h3>
          <ul>
            {review.warnings.map(({ id, name, warning }) => (
              <li key={id} style={{ background: warning.bg, borderColor: warning.border }}>
                <span class="warning-icon" style={{ color: warning.color }}>{warning.icon}</span>
                <span class="warning-label" style={{ color: warning.color }}>{warning.label}</span>
                <strong>{name}</strong>
                <p>{warning.text}</p>
              </li>
            ))}
          </ul>
        </div>
      )}
      <WhatWillChange items={review.preview} />
      <div class="dialog-buttons">
        <button type="button" class="button" onClick={onCancel}>Cancel</button>
        <button type="button" class="button button-primary" onClick={() => onApply(review.ids)}>Apply Now</button>
      </div>
    </Dialog>
  );
}

function Tile({ label, value, tone }: { label: string; value: number; tone: string }) {
  return (
    <div class={`review-tile ${tone}`}>
      <span class="review-tile-value">{value}</span>
      <span class="review-tile-label">{label}</span>
    </div>
  );
}
