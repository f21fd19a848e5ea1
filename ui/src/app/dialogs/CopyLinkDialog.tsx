import { Check, Copy } from 'lucide-preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { Dialog } from './Dialog';

interface CopyLinkDialogProps {
  url: string;
  /** Why the desktop could not take it, as the core worded it. */
  reason: string;
  onClose(): void;
}

/** Puts the text on the clipboard; false when neither way was allowed. */
async function copyText(text: string, field: HTMLInputElement | null): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Not allowed here (an insecure origin, no focus): the selection below still works.
  }
  if (!field) return false;
  field.focus();
  field.select();
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  }
}

/**
 * Shown when the desktop could not open an address: Korvane runs as administrator and never starts
 * a browser itself, so the address is offered to copy into the user's own browser.
 */
export function CopyLinkDialog({ url, reason, onClose }: CopyLinkDialogProps) {
  const field = useRef<HTMLInputElement>(null);
  const [copied, setCopied] = useState<boolean | null>(null);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);
  const copy = async () => setCopied(await copyText(url, field.current));
  return (
    <Dialog label="Open in your browser" onBackdrop={onClose} panelClass="copy-link">
      <h2 class="dialog-title">Open in your browser</h2>
      <p class="dialog-subtitle">
        Windows could not hand this address to your browser. Copy it and paste it into your browser's address bar.
      </p>
      <div class="copy-link-row">
        <input
          ref={field}
          class="copy-link-address"
          type="text"
          readOnly
          value={url}
          aria-label="Address"
          spellcheck={false}
          onFocus={(event) => event.currentTarget.select()}
        />
        <button type="button" class="button button-primary copy-link-button" onClick={() => void copy()}>
          {copied ? <Check size={15} aria-hidden="true" /> : <Copy size={15} aria-hidden="true" />}
          {copied ? 'Copied' : 'Copy'}
        </button>
      </div>
      {copied === false && (
        <p class="copy-link-note" role="status">
          The address could not be copied here: it is selected, press Ctrl+C.
        </p>
      )}
      <p class="copy-link-reason">{reason}</p>
      <div class="dialog-buttons">
        <button type="button" class="button" onClick={onClose}>Close</button>
      </div>
    </Dialog>
  );
}
