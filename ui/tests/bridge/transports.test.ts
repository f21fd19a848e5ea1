import { describe, expect, it, vi } from 'vitest';
import { invoke, listen, NOT_CONNECTED } from '../../src/bridge/client';
import { connectBridge, selectTransport, type HostWindow } from '../../src/bridge/connect';
import { tokenFromFragment } from '../../src/bridge/transports/serve';
import type { WebKitMessageHandler } from '../../src/bridge/transports/webkit';

class FakeEventSource {
  static last: FakeEventSource | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  constructor(readonly url: string) {
    FakeEventSource.last = this;
  }
  push(data: string) {
    this.onmessage?.({ data } as MessageEvent);
  }
}

function hostWindow(overrides: Partial<HostWindow> = {}): HostWindow {
  return {
    location: { hash: '' } as Location,
    fetch: vi.fn(),
    EventSource: FakeEventSource,
    ...overrides,
  } as HostWindow;
}

describe('WebKit message handler', () => {
  function webkitWindow(answer: (message: string) => unknown) {
    const postMessage = vi.fn(async (message: string) => answer(message));
    const win = hostWindow({ webkit: { messageHandlers: { korvane: { postMessage } as WebKitMessageHandler } } });
    connectBridge(win);
    return { win, postMessage };
  }

  it('posts the request as JSON text and accepts the reply as an object or as JSON text', async () => {
    const { postMessage } = webkitWindow((message) => {
      const { id, cmd } = JSON.parse(message);
      return cmd === 'is_laptop' ? { id, ok: true, value: true } : JSON.stringify({ id, ok: false, error: 'no restore' });
    });
    await expect(invoke('is_laptop')).resolves.toBe(true);
    await expect(invoke('create_restore_point')).rejects.toBe('no restore');
    expect(JSON.parse(postMessage.mock.calls[0]![0])).toEqual({ id: expect.any(Number), cmd: 'is_laptop', args: {} });
  });

  it('rejects with a text for a reply that is not a reply', async () => {
    webkitWindow(() => 'garbage');
    await expect(invoke('is_laptop')).rejects.toMatch(/^Malformed bridge reply/);
  });

  it('receives events through the function the core calls', () => {
    const { win } = webkitWindow(() => null);
    const seen: unknown[] = [];
    listen('game-started', (payload) => seen.push(payload));
    win.__korvaneEvent!('{"event":"game-started","payload":{"name":"game.exe","pid":7}}');
    win.__korvaneEvent!({ event: 'game-started', payload: { name: 'b.exe', pid: 8 } });
    expect(seen).toEqual([
      { name: 'game.exe', pid: 7 },
      { name: 'b.exe', pid: 8 },
    ]);
  });
});

describe('serve mode', () => {
  it.each([
    ['#token=abc123', 'abc123'],
    ['#token=a%2Bb&x=1', 'a+b'],
    ['#x=1&token=t', 't'],
    ['#token=', null],
    ['', null],
    ['#other=1', null],
  ])('reads the token from the fragment %j', (hash, token) => {
    expect(tokenFromFragment(hash)).toBe(token);
  });

  function serveWindow(respond: (body: string, init: RequestInit) => Response) {
    const fetch = vi.fn(async (_url: string, init: RequestInit) => respond(String(init.body), init));
    connectBridge(hostWindow({ location: { hash: '#token=s3cret' } as Location, fetch: fetch as typeof window.fetch }));
    return fetch;
  }

  it('POSTs the request to /ipc with the token header', async () => {
    const fetch = serveWindow((body) => {
      const { id } = JSON.parse(body);
      return new Response(JSON.stringify({ id, ok: true, value: 42 }));
    });
    await expect(invoke('clear_temp_files')).resolves.toBe(42);
    const [url, init] = fetch.mock.calls[0]!;
    expect(url).toBe('/ipc');
    expect(init.method).toBe('POST');
    expect((init.headers as Record<string, string>)['X-Korvane-Token']).toBe('s3cret');
    expect(JSON.parse(String(init.body))).toMatchObject({ cmd: 'clear_temp_files', args: {} });
  });

  it('rejects with a text when the core refuses the request or cannot be reached', async () => {
    serveWindow(() => new Response('', { status: 401 }));
    await expect(invoke('is_laptop')).rejects.toBe('The Korvane core refused the request (HTTP 401).');

    connectBridge(
      hostWindow({
        location: { hash: '#token=t' } as Location,
        fetch: (() => Promise.reject(new TypeError('Failed to fetch'))) as typeof window.fetch,
      }),
    );
    await expect(invoke('is_laptop')).rejects.toBe('Cannot reach the Korvane core: Failed to fetch');
  });

  it('reads events from /events with the token in the query, skipping malformed ones', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    serveWindow(() => new Response(''));
    const source = FakeEventSource.last!;
    expect(source.url).toBe('/events?token=s3cret');
    const seen: unknown[] = [];
    listen('tweak-progress', (payload) => seen.push(payload));
    source.push('not json');
    source.push('{"event":"tweak-progress","payload":{"id":"a","status":"done"}}');
    expect(seen).toEqual([{ id: 'a', status: 'done' }]);
  });
});

describe('transport selection', () => {
  const handler = { postMessage: async () => null };

  it.each([
    ['the WebKit handler when present, even with a token', { webkit: { messageHandlers: { korvane: handler } }, location: { hash: '#token=t' } }, 'webkit'],
    ['serve mode when the fragment carries a token', { location: { hash: '#token=t' } }, 'serve'],
    ['no core otherwise', {}, 'disconnected'],
    ['no core for a handler of another name', { webkit: { messageHandlers: { other: handler } } }, 'disconnected'],
  ])('picks %s', (_, overrides, name) => {
    expect(selectTransport(hostWindow(overrides as Partial<HostWindow>)).name).toBe(name);
  });

  it('without a core, every command rejects with one clear text', async () => {
    connectBridge(hostWindow());
    await expect(invoke('get_system_info')).rejects.toBe(NOT_CONNECTED);
  });
});
