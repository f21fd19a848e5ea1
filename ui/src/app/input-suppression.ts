// The page is an application, not a web page: no browser context menu, and
// the keys that open the web view's developer tools do nothing.

export function isDevToolsKey(event: KeyboardEvent): boolean {
  if (event.key === 'F12') return true;
  if (!event.ctrlKey || !event.shiftKey) return false;
  const letter = event.code.startsWith('Key') ? event.code.slice(3) : event.key.toUpperCase();
  return letter === 'I' || letter === 'J' || letter === 'C';
}

export function installInputSuppression(target: Window): () => void {
  const onContextMenu = (event: Event) => event.preventDefault();
  const onKeyDown = (event: KeyboardEvent) => {
    if (!isDevToolsKey(event)) return;
    event.preventDefault();
    event.stopPropagation();
  };
  // Capture phase on the window: runs before any handler in the page.
  target.addEventListener('contextmenu', onContextMenu, true);
  target.addEventListener('keydown', onKeyDown, true);
  return () => {
    target.removeEventListener('contextmenu', onContextMenu, true);
    target.removeEventListener('keydown', onKeyDown, true);
  };
}
