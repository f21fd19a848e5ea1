import { describe, expect, it, vi } from 'vitest';
import { invoke, listen, NOT_CONNECTED } from '../../src/bridge/client';
import { connectBridge, selectTransport, type HostWindow } from '../../src/bridge/connect';
import { tokenFromFragment } from '../../src/bridge/transports/serve';
import type { WebKitMessageHandler } from '../../src/bridge/transports/webkit';
import type { WebView2Channel } from '../../src/bridge/transports/webview2';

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

  it('sends the downloads nothing on screen waits for at low priority, everything else at the default', async () => {
    const fetch = serveWindow((body) => new Response(JSON.stringify({ id: JSON.parse(body).id, ok: true, value: null })));
    const commands = ['refresh_catalogue', 'fetch_games', 'fetch_tweak_stats', 'get_catalogue', 'get_applied_tweaks', 'update_check', 'send_telemetry_ping'];
    for (const cmd of commands) await invoke(cmd);
    const priorities = fetch.mock.calls.map(([, init]) => [JSON.parse(String(init.body)).cmd, init.priority]);
    expect(priorities).toEqual([
      ['refresh_catalogue', 'low'],
      ['fetch_games', 'low'],
      ['fetch_tweak_stats', 'low'],
      ['get_catalogue', 'auto'],
      ['get_applied_tweaks', 'auto'],
      ['update_check', 'auto'],
      ['send_telemetry_ping', 'auto'],
    ]);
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

describe('WebView2 web messages', () => {
  // A stand-in for window.chrome.webview: what the page posts is recorded, and
  // `deliver` plays a message posted by the core.
  function webview2Window() {
    const listeners: ((event: { data: unknown }) => void)[] = [];
    const posted: string[] = [];
    const channel: WebView2Channel = {
      postMessage: (message) => posted.push(message as string),
      addEventListener: (_type, listener) => listeners.push(listener),
    };
    const deliver = (data: unknown) => listeners.forEach((listener) => listener({ data }));
    const win = hostWindow({ chrome: { webview: channel } });
    return { win, posted, deliver };
  }

  it('matches replies to requests by id, whatever order they come back in', async () => {
    const { win, posted, deliver } = webview2Window();
    connectBridge(win);
    const laptop = invoke('is_laptop');
    const restore = invoke('create_restore_point');
    const [first, second] = posted.map((text) => JSON.parse(text));
    expect(first).toEqual({ id: expect.any(Number), cmd: 'is_laptop', args: {} });
    deliver(JSON.stringify({ id: -1, ok: true, value: null })); // the link opener's reply: nobody waits
    deliver(JSON.stringify({ id: second.id, ok: false, error: 'no restore' }));
    deliver(JSON.stringify({ id: first.id, ok: true, value: true }));
    await expect(laptop).resolves.toBe(true);
    await expect(restore).rejects.toBe('no restore');
  });

  it('delivers events in order, including those that came before the page listened', () => {
    const { win, deliver } = webview2Window();
    const transport = selectTransport(win);
    deliver('{"event":"game-started","payload":{"name":"a.exe","pid":1}}');
    deliver('not json at all');
    const seen: unknown[] = [];
    transport.onEvent((message) => seen.push(message));
    deliver('{"event":"game-stopped","payload":null}');
    expect(seen).toEqual([
      { event: 'game-started', payload: { name: 'a.exe', pid: 1 } },
      { event: 'game-stopped', payload: null },
    ]);
  });

  it('rejects at once when the channel throws', async () => {
    const { win } = webview2Window();
    win.chrome!.webview!.postMessage = () => {
      throw new Error('gone');
    };
    connectBridge(win);
    await expect(invoke('is_laptop')).rejects.toBe('Cannot reach the Korvane core: gone');
  });
});

describe('transport selection', () => {
  const handler = { postMessage: async () => null };

  it.each([
    ['the WebKit handler when present, even with a token', { webkit: { messageHandlers: { korvane: handler } }, location: { hash: '#token=t' } }, 'webkit'],
    ['the WebView2 channel when present, even with a token', { chrome: { webview: { postMessage() {}, addEventListener() {} } }, location: { hash: '#token=t' } }, 'webview2'],
    ['no core for a chrome object without the web view channel', { chrome: {} }, 'disconnected'],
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
