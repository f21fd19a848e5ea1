import { cleanup } from '@testing-library/preact';
import { afterEach } from 'vitest';
import { uninstallTransport } from '../../src/bridge/client';

afterEach(() => {
  cleanup();
  uninstallTransport();
  localStorage.clear();
});
