import type { DialogState } from './dialog-state';
import { ProgressDialog } from './ProgressDialog';
import { ReviewDialog } from './ReviewDialog';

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
      return <ProgressDialog progress={dialog.progress} onDone={onClose} />;
  }
}
