// The WebView2 window: requests are posted as JSON text through
// window.chrome.webview; the core posts back one message per reply and one per
// event, both as JSON text, on the same channel. A message with an "event"
// member is an event; any other is the reply to the request with its id.
import type { Transport } from '../transport';
import { parseEventMessage, parseReply, type BridgeReply, type EventMessage } from '../wire';

export interface WebView2Channel {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
}

export interface WebView2Window {
  chrome?: { webview?: WebView2Channel };
}

export function findWebView2Channel(win: WebView2Window): WebView2Channel | null {
  const channel = win.chrome?.webview;
  return channel && typeof channel.postMessage === 'function' && typeof channel.addEventListener === 'function'
    ? channel
    : null;
}

function isEventMessage(raw: unknown): boolean {
  let message = raw;
  if (typeof raw === 'string') {
    try {
      message = JSON.parse(raw);
    } catch {
      return false;
    }
  }
  return typeof message === 'object' && message !== null && 'event' in message;
}

export function webview2Transport(channel: WebView2Channel): Transport {
  const pending = new Map<number, { resolve: (reply: BridgeReply) => void; reject: (reason: string) => void }>();
  // Events that arrive before the client has installed its sink are kept, in order.
  let sink: ((message: EventMessage) => void) | null = null;
  const early: EventMessage[] = [];

  channel.addEventListener('message', ({ data }) => {
    if (isEventMessage(data)) {
      const message = parseEventMessage(data);
      if (!message) console.warn('[bridge] ignored a malformed event message:', data);
      else if (sink) sink(message);
      else early.push(message);
      return;
    }
    let reply: BridgeReply;
    try {
      reply = parseReply(data);
    } catch (reason) {
      console.warn('[bridge] ignored a malformed reply:', reason);
      return;
    }
    // Replies to requests this page did not make (the link opener's) have no waiter.
    const waiter = pending.get(reply.id);
    if (!waiter) return;
    pending.delete(reply.id);
    waiter.resolve(reply);
  });

  return {
    name: 'webview2',
    send(request) {
      return new Promise<BridgeReply>((resolve, reject) => {
        pending.set(request.id, { resolve, reject });
        try {
          channel.postMessage(JSON.stringify(request));
        } catch (error) {
          pending.delete(request.id);
          reject(`Cannot reach the Korvane core: ${error instanceof Error ? error.message : String(error)}`);
        }
      });
    },
    onEvent(eventSink) {
      sink = eventSink;
      for (const message of early.splice(0)) eventSink(message);
    },
  };
}
