import type { Transport } from './transport';
import { errorText, type CommandArgs, type EventMessage } from './wire';

export const NOT_CONNECTED = 'The Korvane core is not connected.';

type Listener = (payload: unknown) => void;

let transport: Transport | null = null;
let lastId = 0;
const listeners = new Map<string, Set<Listener>>();

/** Chosen once at start-up (see connect.ts); tests install the mock. */
export function installTransport(next: Transport): void {
  transport = next;
  next.onEvent(dispatch);
}

export function uninstallTransport(): void {
  transport = null;
  listeners.clear();
}

export function transportName(): string | null {
  return transport?.name ?? null;
}

/**
 * Runs a command in the core. Resolves with its value; rejects with the error
 * text exactly as the core worded it (always a string).
 */
export async function invoke<T>(cmd: string, args: CommandArgs = {}): Promise<T> {
  if (!transport) throw NOT_CONNECTED;
  const id = ++lastId;
  let reply;
  try {
    reply = await transport.send({ id, cmd, args });
  } catch (reason) {
    throw errorText(reason);
  }
  if (reply.id !== id) throw `Bridge reply ${reply.id} does not answer request ${id} (${cmd}).`;
  if (!reply.ok) throw errorText(reply.error);
  return reply.value as T;
}

/** Subscribes to a core event; the returned function unsubscribes. */
export function listen<P>(event: string, callback: (payload: P) => void): () => void {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  const listener = callback as Listener;
  set.add(listener);
  return () => {
    listeners.get(event)?.delete(listener);
  };
}

function dispatch(message: EventMessage): void {
  const set = listeners.get(message.event);
  if (!set) return;
  // A copy: a listener may unsubscribe itself or others while being called.
  for (const listener of [...set]) {
    try {
      listener(message.payload);
    } catch (error) {
      console.error(`[bridge] listener for "${message.event}" failed:`, error);
    }
  }
}
