import { Dialog } from './Dialog';

interface WarningDialogProps {
  name: string;
  description: string;
  /** One paragraph per warned tweak, separated by blank lines. */
  text: string;
  onCancel(): void;
  onConfirm(): void;
}

export function WarningDialog({ name, description, text, onCancel, onConfirm }: WarningDialogProps) {
  return (
    <Dialog label={name} onBackdrop={onCancel} panelClass="warning-dialog">
      <h2 class="dialog-title">{name}</h2>
      <p class="dialog-subtitle">{description}</p>
      <div class="warning-dialog-box" data-testid="warning-text">
        <span class="warning-dialog-icon" aria-hidden="true">⚠️</span>
        <div class="warning-dialog-text">
          {text.split(/\n\s*\n/).map((paragraph, index) => (
            <p key={index}>{paragraph}</p>
          ))}
        </div>
      </div>
      <div class="dialog-buttons">
        <button type="button" class="button" onClick={onCancel}>Cancel</button>
        <button type="button" class="button button-warning" onClick={onConfirm}>Enable Anyway</button>
      </div>
    </Dialog>
  );
}
