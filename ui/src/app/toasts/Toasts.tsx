import { useStore } from '../../store/use-store';
import './toasts.css';

export function Toasts() {
  const toasts = useStore((state) => state.ui.toasts);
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
