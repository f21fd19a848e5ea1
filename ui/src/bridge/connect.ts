// Chooses the transport once, at start-up. This and the tests are the only
// places that know transports exist; everything else uses invoke and listen.
import { installTransport } from './client';
import type { Transport } from './transport';
import { disconnectedTransport } from './transports/disconnected';
import { serveTransport, tokenFromFragment, type ServeDeps } from './transports/serve';
import { findWebKitHandler, webkitTransport, type WebKitWindow } from './transports/webkit';
import { findWebView2Channel, webview2Transport, type WebView2Window } from './transports/webview2';

export type HostWindow = WebKitWindow &
  WebView2Window &
  Pick<Window, 'location' | 'fetch'> & { EventSource: ServeDeps['EventSource'] };

export function selectTransport(win: HostWindow): Transport {
  const handler = findWebKitHandler(win);
  if (handler) return webkitTransport(win, handler);
  const channel = findWebView2Channel(win);
  if (channel) return webview2Transport(channel);
  const token = tokenFromFragment(win.location.hash);
  if (token) {
    return serveTransport(token, { fetch: win.fetch.bind(win), EventSource: win.EventSource });
  }
  return disconnectedTransport();
}

export function connectBridge(win: HostWindow = window as unknown as HostWindow): Transport {
  const transport = selectTransport(win);
  installTransport(transport);
  return transport;
}
