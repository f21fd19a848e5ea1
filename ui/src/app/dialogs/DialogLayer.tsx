import type { DialogState } from '../../store/dialog-state';
import { closeDialog } from '../../store/ui';
import { useAppStore, useStore } from '../../store/use-store';
import { DetailsDialog } from './DetailsDialog';
import { ProgressDialog } from './ProgressDialog';
import { ReviewDialog } from './ReviewDialog';
import { WarningDialog } from './WarningDialog';

/** The progress dialog reads its own state, so that a progress event renders it alone. */
const shownDialog = ({ ui: { dialog } }: { ui: { dialog: DialogState } }): DialogState | 'progress' =>
  dialog.kind === 'progress' ? 'progress' : dialog;

export function DialogLayer() {
  const store = useAppStore();
  const dialog = useStore(shownDialog);
  const onClose = () => closeDialog(store);
  if (dialog === 'progress') return <ProgressDialog onDone={onClose} />;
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
