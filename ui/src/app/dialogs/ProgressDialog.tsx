import { useEffect, useRef } from 'preact/hooks';
import { Dialog } from './Dialog';
import type { DialogState, ProgressState } from '../../store/dialog-state';
import { useStore } from '../../store/use-store';
import { NO_POINT_UNKNOWN, progressPercent, progressStatusLine, progressTitle } from './progress-text';

type ProgressDialogState = Extract<DialogState, { kind: 'progress' }>;
const CLOSED: ProgressState = { phase: 'done', total: 0, currentName: '', items: [] };

// No backdrop close: a running batch must stay in view until it is done. `onRestoreChoice`
// answers the question asked when Windows made no restore point: true goes on.
export function ProgressDialog({ onDone }: { onDone(): void }) {
  const { progress, onRestoreChoice } = useStore(({ ui: { dialog } }) =>
    dialog.kind === 'progress' ? dialog : ({ kind: 'progress', progress: CLOSED } as ProgressDialogState),
  );
  const list = useRef<HTMLUListElement>(null);
  const done = progress.phase === 'done';
  const failed = progress.failed ?? 0;
  const missing = progress.phase === 'restore' ? progress.restoreMissing : undefined;

  useEffect(() => {
    if (list.current) list.current.scrollTop = list.current.scrollHeight;
  }, [progress.items.length]);

  const panelClass = ['progress', done && failed === 0 ? 'progress-success' : ''].join(' ');
  return (
    <Dialog label={progressTitle(progress)} panelClass={panelClass}>
      <h2 class="dialog-title">{progressTitle(progress)}</h2>
      <div class="progress-status">
        <span class={missing ? 'tone-amber' : undefined}>{progressStatusLine(progress)}</span>
        {progress.phase === 'tweaks' && <span class="progress-counter">{`${progress.items.length} / ${progress.total}`}</span>}
      </div>
      <div class="progress-bar">
        {missing ? (
          <div class="progress-fill progress-fill-warn progress-fill-halted" />
        ) : progress.phase === 'restore' ? (
          <div class="progress-stripe" />
        ) : (
          <div
            class={`progress-fill${done && failed > 0 ? ' progress-fill-warn' : ''}`}
            style={{ width: `${progressPercent(progress)}%` }}
          />
        )}
      </div>
      <ul class="progress-items" ref={list}>
        {progress.items.map((item, index) => (
          <li key={index}>
            {item.status === 'error' ? <span class="tone-red">✗</span> : <span class="tone-lime">✓</span>}
            <span>{item.name}</span>
            {item.error && <span class="progress-error">{`— ${item.error}`}</span>}
          </li>
        ))}
      </ul>
      {missing && (
        <div class="progress-restore-missing" role="alert">
          <strong>⚠ No restore point was made</strong>
          <p>{missing.reason ?? NO_POINT_UNKNOWN}</p>
          <p class="progress-restore-question">
            {`Apply ${progress.total === 1 ? 'the tweak' : `the ${progress.total} tweaks`} without a restore point?`}
          </p>
        </div>
      )}
      {missing && onRestoreChoice && (
        <div class="dialog-buttons">
          <button type="button" class="button" onClick={() => onRestoreChoice(false)}>Stop</button>
          <button type="button" class="button button-warning" onClick={() => onRestoreChoice(true)}>Go on without one</button>
        </div>
      )}
      {done && (
        <div class="dialog-buttons">
          <button type="button" class="button button-primary" onClick={onDone}>Done</button>
        </div>
      )}
    </Dialog>
  );
}
