// In-memory core for unit tests. Handlers answer commands by name; a handler
// that throws (or rejects) produces an error reply with that value. Requests
// and events go through JSON like the real transports, so values that do not
// survive serialisation fail here as they would in the window.
import type { Transport } from '../transport';
import type { BridgeReply, CommandArgs, EventMessage } from '../wire';

export type MockHandler = (args: CommandArgs) => unknown;

export interface MockCall {
  cmd: string;
  args: CommandArgs;
}

export interface MockTransport extends Transport {
  /** Every request received, in arrival order. */
  readonly calls: MockCall[];
  /** Replaces or adds command handlers. */
  handle(handlers: Record<string, MockHandler>): void;
  /** Pushes an event to the page. */
  emit(event: string, payload?: unknown): void;
  /** The calls of one command. */
  callsOf(cmd: string): CommandArgs[];
}

export function createMockTransport(initial: Record<string, MockHandler> = {}): MockTransport {
  const handlers = new Map(Object.entries(initial));
  const calls: MockCall[] = [];
  let sink: ((message: EventMessage) => void) | null = null;

  return {
    name: 'mock',
    calls,
    handle(more) {
      for (const [cmd, handler] of Object.entries(more)) handlers.set(cmd, handler);
    },
    emit(event, payload = null) {
      const message = JSON.parse(JSON.stringify({ event, payload })) as EventMessage;
      sink?.(message);
    },
    callsOf: (cmd) => calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    async send(request): Promise<BridgeReply> {
      const { id, cmd, args } = JSON.parse(JSON.stringify(request)) as typeof request;
      calls.push({ cmd, args });
      const handler = handlers.get(cmd);
      if (!handler) return { id, ok: false, error: `unknown command: ${cmd}` };
      try {
        const value = await handler(args);
        return JSON.parse(JSON.stringify({ id, ok: true, value: value ?? null })) as BridgeReply;
      } catch (error) {
        return { id, ok: false, error };
      }
    },
    onEvent(next) {
      sink = next;
    },
  };
}
