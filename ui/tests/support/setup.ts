// Runs around every UI test: each test starts outside the host, with the module state as the
// script loads it (no token, no in-memory session, the update state off, the stored locale).
import { afterEach, beforeEach } from 'vitest';
import { resetModuleState } from '@/state/moduleState';
import { removeHostBridge } from './hostBridge';

beforeEach(() => {
  removeHostBridge();
  resetModuleState();
});

afterEach(() => {
  removeHostBridge();
});
