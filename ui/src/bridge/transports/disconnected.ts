// A page opened without a core (for example by the Vite dev server) still
// renders: every command fails with one clear text and no event ever arrives.
import type { Transport } from '../transport';
import { NOT_CONNECTED } from '../client';

export function disconnectedTransport(): Transport {
  return {
    name: 'disconnected',
    send: () => Promise.reject(NOT_CONNECTED),
    onEvent: () => {},
  };
}
