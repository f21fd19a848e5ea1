// The WebKitGTK window: requests go through the "korvane" script message
// handler, whose reply resolves the promise postMessage returns; the core
// pushes events by evaluating `window.__korvaneEvent(<event message>)`.
import type { Transport } from '../transport';
import { parseEventMessage, parseReply } from '../wire';

export interface WebKitMessageHandler {
  postMessage(message: string): Promise<unknown>;
}

export interface WebKitWindow {
  webkit?: { messageHandlers?: Record<string, WebKitMessageHandler | undefined> };
  __korvaneEvent?: (message: unknown) => void;
}

export const WEBKIT_HANDLER_NAME = 'korvane';
export const WEBKIT_EVENT_FUNCTION = '__korvaneEvent';

export function findWebKitHandler(win: WebKitWindow): WebKitMessageHandler | null {
  const handler = win.webkit?.messageHandlers?.[WEBKIT_HANDLER_NAME];
  return handler && typeof handler.postMessage === 'function' ? handler : null;
}

export function webkitTransport(win: WebKitWindow, handler: WebKitMessageHandler): Transport {
  return {
    name: 'webkit',
    // Sent as JSON text so that the core reads every message the same way.
    send: async (request) => parseReply(await handler.postMessage(JSON.stringify(request))),
    onEvent(sink) {
      win[WEBKIT_EVENT_FUNCTION] = (raw) => {
        const message = parseEventMessage(raw);
        if (message) sink(message);
        else console.warn('[bridge] ignored a malformed event message:', raw);
      };
    },
  };
}
