import { useEffect, useRef } from 'preact/hooks';
import { Dialog } from './Dialog';
import type { ProgressState } from './dialog-state';
import { progressPercent, progressStatusLine, progressTitle } from './progress-text';

interface ProgressDialogProps {
  progress: ProgressState;
  onDone(): void;
}

// No backdrop close: a running batch must stay in view until it is done.
export function ProgressDialog({ progress, onDone }: ProgressDialogProps) {
  const list = useRef<HTMLUListElement>(null);
  const done = progress.phase === 'done';
  const failed = progress.failed ?? 0;

  useEffect(() => {
    if (list.current) list.current.scrollTop = list.current.scrollHeight;
  }, [progress.items.length]);

  const panelClass = ['progress', done && failed === 0 ? 'progress-success' : ''].join(' ');
  return (
    <Dialog label={progressTitle(progress)} panelClass={panelClass}>
      <h2 class="dialog-title">{progressTitle(progress)}</h2>
      <div class="progress-status">
        <span>{progressStatusLine(progress)}</span>
        {progress.phase === 'tweaks' && <span class="progress-counter">{`${progress.items.length} / ${progress.total}`}</span>}
      </div>
      <div class="progress-bar">
        {progress.phase === 'restore' ? (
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
      {done && (
        <div class="dialog-buttons">
          <button type="button" class="button button-primary" onClick={onDone}>Done</button>
        </div>
      )}
    </Dialog>
  );
}
