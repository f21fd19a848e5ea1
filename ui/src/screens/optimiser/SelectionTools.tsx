import { Download, Upload } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { errorText, readSelection } from '../../bridge';
import { tweakName } from '../../catalogue/catalogue';
import { Dialog } from '../../app/dialogs/Dialog';
import { selectBusy, selectFacts } from '../../store/rules';
import { chooseOption, setStates } from '../../store/tweaks';
import { showToast } from '../../store/ui';
import { useAppStore, useStore } from '../../store/use-store';
import { planImport, selectionOfApplied, withImportedQueue, writeSelection, type SkippedItem } from '../../tweaks/selection';
import { openSelection, saveSelection } from './selection-io';

/** What the last import left to say: a file that was refused, or the tweaks it skipped. */
type ImportReport =
  | { kind: 'refused'; text: string }
  | { kind: 'skipped'; file: string; queued: number; skipped: SkippedItem[] };

const tweaksText = (count: number) => `${count} ${count === 1 ? 'tweak' : 'tweaks'}`;

/** "Export selection" and "Import selection": the applied tweaks to a file, a file into the queue. */
export function SelectionTools() {
  const store = useAppStore();
  const [report, setReport] = useState<ImportReport | null>(null);
  // No flag of its own while a dialog is open: the window's dialogs are modal, and a browser's
  // picker may never say that it was cancelled.
  const busy = useStore(selectBusy);
  const appliedCount = useStore(
    ({ tweaks }) => Object.keys(tweaks.catalogue).filter((id) => tweaks.states[id]?.status === 'applied').length,
  );
  // Eligibility depends on the machine: nothing is judged before the scan and the facts are in.
  const canImport = useStore((state) => state.tweaks.ready && selectFacts(state).infoArrived);

  const exportSelection = async () => {
    try {
      const { tweaks } = store.get();
      const items = selectionOfApplied(tweaks.catalogue, tweaks.states, tweaks.options);
      const saved = await saveSelection(writeSelection(items));
      if (saved !== null) showToast(store, `Exported ${tweaksText(items.length)} to ${saved}`);
    } catch (reason) {
      showToast(store, `Export failed: ${errorText(reason)}`, 'error');
    }
  };

  const importSelection = async () => {
    try {
      const opened = await openSelection();
      if (!opened) return;
      // The core reads the file; a refusal ("NAME:LINE: reason") is shown as it worded it.
      const read = await readSelection(opened.text, opened.name);
      const state = store.get();
      const plan = planImport(read.tweaks, state.tweaks.catalogue, state.tweaks.states, selectFacts(state));
      for (const { id, option } of plan.queue) {
        if (option !== undefined && store.get().tweaks.options[id] !== option) chooseOption(store, id, option);
      }
      setStates(store, (states) => withImportedQueue(states, plan));
      if (plan.skipped.length > 0) {
        setReport({ kind: 'skipped', file: opened.name, queued: plan.queue.length, skipped: plan.skipped });
      } else {
        showToast(store, `Queued ${tweaksText(plan.queue.length)} from ${opened.name}`);
      }
    } catch (reason) {
      setReport({ kind: 'refused', text: errorText(reason) });
    }
  };

  return (
    <div class="selection-tools">
      <button
        type="button"
        class="button selection-button"
        title={appliedCount > 0 ? 'Save the applied tweaks and their options to a file' : 'No tweaks are applied yet'}
        disabled={busy || appliedCount === 0}
        onClick={() => void exportSelection()}
      >
        <Download size={13} aria-hidden="true" />
        Export selection
      </button>
      <button
        type="button"
        class="button selection-button"
        title={canImport ? 'Queue the tweaks of a selection file' : 'Available once Korvane has read this PC'}
        disabled={busy || !canImport}
        onClick={() => void importSelection()}
      >
        <Upload size={13} aria-hidden="true" />
        Import selection
      </button>
      {report && <ImportReportDialog report={report} onClose={() => setReport(null)} />}
    </div>
  );
}

function ImportReportDialog({ report, onClose }: { report: ImportReport; onClose(): void }) {
  const catalogue = useStore((state) => state.tweaks.catalogue);
  if (report.kind === 'refused') {
    return (
      <Dialog label="Import selection" onBackdrop={onClose} panelClass="selection-dialog">
        <h2 class="dialog-title">This file cannot be imported</h2>
        <p class="selection-error" data-testid="selection-error">{report.text}</p>
        <p class="dialog-subtitle">Nothing was queued.</p>
        <div class="dialog-buttons">
          <button type="button" class="button button-primary" onClick={onClose}>OK</button>
        </div>
      </Dialog>
    );
  }
  return (
    <Dialog label="Import selection" onBackdrop={onClose} panelClass="selection-dialog">
      <h2 class="dialog-title">Selection imported</h2>
      <p class="dialog-subtitle">
        {`${tweaksText(report.queued)} queued from ${report.file}; ${report.skipped.length} skipped:`}
      </p>
      <ul class="selection-skipped" data-testid="selection-skipped">
        {report.skipped.map(({ id, reason }) => (
          <li key={id} data-id={id}>
            <span class="selection-skipped-name">{tweakName(catalogue, id)}</span>
            <span class="selection-skipped-reason">{reason}</span>
          </li>
        ))}
      </ul>
      <div class="dialog-buttons">
        <button type="button" class="button button-primary" onClick={onClose}>OK</button>
      </div>
    </Dialog>
  );
}
