// Serve mode: the core serves the page on loopback. Requests are POSTed to
// /ipc with the launch token in a header; events arrive as Server-Sent Events
// from /events, which takes the token as a query parameter because
// EventSource cannot set headers.
import type { Transport } from '../transport';
import { parseEventMessage, parseReply } from '../wire';

export const TOKEN_HEADER = 'X-Korvane-Token';

/**
 * Downloads from the web service that neither the launch nor a button waits for (the update's
 * install shows its own progress). The browser opens only a few connections to the core and the
 * event stream holds one, so these go at low priority: a quick command waiting for a connection
 * is given the next free one before them.
 */
const BACKGROUND_COMMANDS: ReadonlySet<string> = new Set([
  'update_install',
  'refresh_catalogue',
  'fetch_games',
  'fetch_tweak_stats',
]);

/** The token from a fragment such as "#token=abc". */
export function tokenFromFragment(hash: string): string | null {
  const token = new URLSearchParams(hash.replace(/^#/, '')).get('token');
  return token ? token : null;
}

export interface ServeDeps {
  fetch: typeof fetch;
  EventSource: new (url: string) => Pick<EventSource, 'onmessage'>;
}

export function serveTransport(token: string, deps: ServeDeps): Transport {
  return {
    name: 'serve',
    async send(request) {
      let response: Response;
      try {
        response = await deps.fetch('/ipc', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', [TOKEN_HEADER]: token },
          body: JSON.stringify(request),
          priority: BACKGROUND_COMMANDS.has(request.cmd) ? 'low' : 'auto',
        });
      } catch (error) {
        throw `Cannot reach the Korvane core: ${error instanceof Error ? error.message : String(error)}`;
      }
      const body = await response.text();
      if (!response.ok) throw `The Korvane core refused the request (HTTP ${response.status}).`;
      return parseReply(body);
    },
    onEvent(sink) {
      const source = new deps.EventSource(`/events?token=${encodeURIComponent(token)}`);
      source.onmessage = (event: MessageEvent) => {
        const message = parseEventMessage(event.data);
        if (message) sink(message);
        else console.warn('[bridge] ignored a malformed event message:', event.data);
      };
    },
  };
}
