import { DetailsDialog } from './DetailsDialog';
import type { DialogState } from './dialog-state';
import { ProgressDialog } from './ProgressDialog';
import { ReviewDialog } from './ReviewDialog';
import { WarningDialog } from './WarningDialog';

interface DialogLayerProps {
  dialog: DialogState;
  onClose(): void;
}

export function DialogLayer({ dialog, onClose }: DialogLayerProps) {
  switch (dialog.kind) {
    case 'none':
      return null;
    case 'review':
      return (
        <ReviewDialog
          review={dialog.review}
          onCancel={onClose}
          onApply={(ids) => {
            onClose();
            dialog.onApply(ids);
          }}
        />
      );
    case 'progress':
      return <ProgressDialog progress={dialog.progress} onDone={onClose} onRestoreChoice={dialog.onRestoreChoice} />;
    case 'details':
      return <DetailsDialog entry={dialog.entry} onClose={onClose} />;
    case 'warning':
      return (
        <WarningDialog
          name={dialog.name}
          description={dialog.description}
          text={dialog.text}
          onCancel={onClose}
          onConfirm={() => {
            dialog.onConfirm();
            onClose();
          }}
        />
      );
  }
}
