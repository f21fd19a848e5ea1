// The page's one way to the core. Components import from here, never from ./transports.
export { invoke, listen } from './client';
export { errorText } from './wire';
export * from './commands';
export * from './events';
export type * from './types';
