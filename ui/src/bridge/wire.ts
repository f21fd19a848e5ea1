// Messages exchanged with the core, the same over every transport:
//   page to core  {"id": n, "cmd": "...", "args": {...}}
//   reply         {"id": n, "ok": true, "value": ...} or {"id": n, "ok": false, "error": "..."}
//   event         {"event": "...", "payload": ...}

export type CommandArgs = Record<string, unknown>;

export interface BridgeRequest {
  id: number;
  cmd: string;
  args: CommandArgs;
}

export type BridgeReply =
  | { id: number; ok: true; value: unknown }
  | { id: number; ok: false; error: unknown };

export interface EventMessage {
  event: string;
  payload: unknown;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A native host may hand back the message itself or its JSON text. */
function fromJsonText(raw: unknown): unknown {
  if (typeof raw !== 'string') return raw;
  try {
    return JSON.parse(raw);
  } catch {
    return undefined;
  }
}

/** Throws a text (never an Error) when the reply is not a reply. */
export function parseReply(raw: unknown): BridgeReply {
  const message = fromJsonText(raw);
  if (!isObject(message) || typeof message.id !== 'number' || typeof message.ok !== 'boolean') {
    throw `Malformed bridge reply: ${describe(raw)}`;
  }
  return message.ok
    ? { id: message.id, ok: true, value: message.value ?? null }
    : { id: message.id, ok: false, error: message.error };
}

export function parseEventMessage(raw: unknown): EventMessage | null {
  const message = fromJsonText(raw);
  if (!isObject(message) || typeof message.event !== 'string') return null;
  return { event: message.event, payload: message.payload ?? null };
}

/**
 * The text shown for a rejection. The core words every error as a JSON string
 * and the page shows it exactly as received; anything else is a fault of a
 * transport and is described as plainly as possible.
 */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return describe(reason);
}

function describe(value: unknown): string {
  if (value === undefined) return 'undefined';
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}
