// Serve mode: the core serves the page on loopback. Requests are POSTed to
// /ipc with the launch token in a header; events arrive as Server-Sent Events
// from /events, which takes the token as a query parameter because
// EventSource cannot set headers.
import type { Transport } from '../transport';
import { parseEventMessage, parseReply } from '../wire';

export const TOKEN_HEADER = 'X-Korvane-Token';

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
