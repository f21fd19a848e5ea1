import type { BridgeReply, BridgeRequest, EventMessage } from './wire';

/**
 * One way of reaching the core. `send` resolves with the core's reply, or
 * rejects when the request could not be delivered; `onEvent` is called once,
 * when the transport is installed, with the sink for every event message.
 */
export interface Transport {
  readonly name: string;
  send(request: BridgeRequest): Promise<BridgeReply>;
  onEvent(sink: (message: EventMessage) => void): void;
}
