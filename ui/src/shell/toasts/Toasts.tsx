import type { Toast } from './use-toasts';
import './toasts.css';

export function Toasts({ toasts }: { toasts: Toast[] }) {
  return (
    <div class="toasts" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.id} class={`toast toast-${toast.type}`} role="status">
          {toast.msg}
        </div>
      ))}
    </div>
  );
}
