// Where selection files come from and go to: the native window's own file dialogs (the core
// reads and writes the file), or, in a browser on serve mode, a download and a file picker.
import { openSelectionFile, saveSelectionFile } from '../../bridge';
import { transportName } from '../../bridge/client';

/** The largest file read; a selection of the whole catalogue is a few kilobytes. */
export const SELECTION_FILE_CAP = 1024 * 1024;
export const SUGGESTED_NAME = 'korvane-selection.json';

export interface OpenedFile {
  name: string;
  text: string;
}

/** The window's dialogs belong to the native shells; any other page is in a browser. */
export function usesNativeDialogs(): boolean {
  const name = transportName();
  return name === 'webkit' || name === 'webview2';
}

/** Saves the text; the name it was saved under, or null when the user cancelled. */
export async function saveSelection(text: string, doc: Document = document): Promise<string | null> {
  if (usesNativeDialogs()) return saveSelectionFile(SUGGESTED_NAME, text);
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
  try {
    const link = doc.createElement('a');
    link.href = url;
    link.download = SUGGESTED_NAME;
    link.rel = 'noopener';
    doc.body.append(link);
    link.click();
    link.remove();
  } finally {
    // The download has taken its copy once the click has been handled.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
  return SUGGESTED_NAME;
}

const tooLarge = (name: string) =>
  `${name}: the file is larger than ${SELECTION_FILE_CAP / 1024} KB, too large for a selection file`;

/** Text of a picked file: UTF-8 only, at most the cap; rejects with the reason otherwise. */
export async function decodeSelectionFile(name: string, bytes: ArrayBuffer): Promise<OpenedFile> {
  if (bytes.byteLength > SELECTION_FILE_CAP) throw tooLarge(name);
  try {
    return { name, text: new TextDecoder('utf-8', { fatal: true }).decode(bytes) };
  } catch {
    throw `${name}: the file is not UTF-8 text`;
  }
}

/** Lets the user pick a file; its name and text, or null when cancelled. */
export async function openSelection(doc: Document = document): Promise<OpenedFile | null> {
  if (usesNativeDialogs()) return openSelectionFile();
  const file = await pickFile(doc);
  if (!file) return null;
  if (file.size > SELECTION_FILE_CAP) throw tooLarge(file.name);
  return decodeSelectionFile(file.name, await file.arrayBuffer());
}

function pickFile(doc: Document): Promise<File | null> {
  return new Promise((resolve) => {
    const input = doc.createElement('input');
    input.type = 'file';
    input.accept = '.json,application/json';
    input.hidden = true;
    input.dataset.testid = 'selection-file-input';
    const done = (file: File | null) => {
      input.remove();
      resolve(file);
    };
    input.addEventListener('change', () => done(input.files?.[0] ?? null), { once: true });
    input.addEventListener('cancel', () => done(null), { once: true });
    doc.body.append(input);
    input.click();
  });
}
