import { describe, expect, it, vi } from 'vitest';
import { installTransport, invoke, listen, NOT_CONNECTED } from '../../src/bridge/client';
import type { Transport } from '../../src/bridge/transport';
import type { BridgeReply, BridgeRequest, EventMessage } from '../../src/bridge/wire';
import { installMockBridge } from '../support/mock-bridge';

function scriptedTransport(answer: (request: BridgeRequest) => Promise<BridgeReply>) {
  let sink: (message: EventMessage) => void = () => {};
  const transport: Transport = { name: 'scripted', send: answer, onEvent: (next) => (sink = next) };
  installTransport(transport);
  return { emit: (message: EventMessage) => sink(message) };
}

describe('invoke', () => {
  it('sends the command and its arguments and resolves with the value', async () => {
    const mock = installMockBridge({ get_stale_tweaks: (args) => (args.items as { id: string }[]).map((i) => i.id) });
    await expect(invoke('get_stale_tweaks', { items: [{ id: 'a', definition_version: 2 }] })).resolves.toEqual(['a']);
    expect(mock.calls).toEqual([{ cmd: 'get_stale_tweaks', args: { items: [{ id: 'a', definition_version: 2 }] } }]);
  });

  it('resolves null for commands without a value', async () => {
    installMockBridge({ stop_game_monitor: () => undefined });
    await expect(invoke('stop_game_monitor')).resolves.toBeNull();
  });

  it.each([
    ['a core error text, unchanged', '[telemetry] registry: Access is denied. (os error 5)', '[telemetry] registry: Access is denied. (os error 5)'],
    ['an empty text', '', ''],
    ['text with quotes and new lines', 'invalid args `entries` for command `save_log`: "x"\nline 2', 'invalid args `entries` for command `save_log`: "x"\nline 2'],
    ['a value that is not a text, as JSON', { code: 5 }, '{"code":5}'],
  ])('rejects with %s', async (_, error, shown) => {
    installMockBridge({ save_log: () => { throw error; } });
    await expect(invoke('save_log', { entries: [] })).rejects.toBe(shown);
  });

  it('rejects with the shell error for an unknown command', async () => {
    installMockBridge();
    await expect(invoke('no_such_command')).rejects.toBe('unknown command: no_such_command');
  });

  it('rejects with a text when the transport fails or answers another request', async () => {
    scriptedTransport(() => Promise.reject(new Error('socket closed')));
    await expect(invoke('is_laptop')).rejects.toBe('socket closed');

    scriptedTransport(async (request) => ({ id: request.id + 1, ok: true, value: true }));
    await expect(invoke('is_laptop')).rejects.toMatch(/does not answer request/);
  });

  it('gives every request its own id', async () => {
    const ids: number[] = [];
    scriptedTransport(async (request) => {
      ids.push(request.id);
      return { id: request.id, ok: true, value: null };
    });
    await Promise.all([invoke('a'), invoke('b'), invoke('c')]);
    expect(new Set(ids).size).toBe(3);
  });

  it('rejects when no transport is installed', async () => {
    await expect(invoke('is_laptop')).rejects.toBe(NOT_CONNECTED);
  });
});

describe('listen', () => {
  it('delivers payloads in order to every listener of that event until it unsubscribes', () => {
    const mock = installMockBridge();
    const first: unknown[] = [];
    const second: unknown[] = [];
    const stopFirst = listen('tweak-progress', (p) => first.push(p));
    listen('tweak-progress', (p) => second.push(p));
    listen('game-stopped', () => second.push('wrong event'));

    mock.emit('tweak-progress', { id: 'a', status: 'applying' });
    stopFirst();
    mock.emit('tweak-progress', { id: 'a', status: 'done' });

    expect(first).toEqual([{ id: 'a', status: 'applying' }]);
    expect(second).toEqual([
      { id: 'a', status: 'applying' },
      { id: 'a', status: 'done' },
    ]);
  });

  it('keeps delivering to the others when one listener throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { emit } = scriptedTransport(async (r) => ({ id: r.id, ok: true, value: null }));
    const seen: unknown[] = [];
    listen('game-started', () => {
      throw new Error('broken listener');
    });
    listen('game-started', (p) => seen.push(p));
    emit({ event: 'game-started', payload: { name: 'game.exe', pid: 4 } });
    expect(seen).toEqual([{ name: 'game.exe', pid: 4 }]);
  });
});
