import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { AuthSession } from '@/api/auth';
import { useAuthStore } from '@/stores/auth';
import { startInsideHost } from '../support/hostBridge';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

const post = service.post;
const token = service.setApiToken;

/** The host with a session vault behind its three session commands. */
function installHost(stored: string | null = null) {
  const vault = { text: stored };
  const host = startInsideHost({
    load_auth_session: () => vault.text,
    save_auth_session: (args) => {
      vault.text = args.sessionJson as string;
      return null;
    },
    clear_auth_session: () => {
      vault.text = null;
      return null;
    },
  });
  return { vault, invoke: host.invoke, commands: host.commands };
}

const session: AuthSession = {
  token: 'tok-1',
  signedInAt: 1714550400000,
  user: { id: '7', username: 'amy', displayName: '李雅', mobile: '', avatar: '' },
};

beforeEach(() => {
  setActivePinia(createPinia());
  service.reset();
});

describe('initialize', () => {
  it('restores the stored session once and hands its token on', async () => {
    const { commands } = installHost(JSON.stringify(session));
    const auth = useAuthStore();
    await Promise.all([auth.initialize(), auth.initialize()]);
    await auth.initialize();
    expect(commands()).toEqual(['load_auth_session']);
    expect(auth.initialized).toBe(true);
    expect(auth.isAuthenticated).toBe(true);
    expect(auth.user).toEqual(session.user);
    expect(token).toHaveBeenLastCalledWith('tok-1');
  });

  it.each([
    ['nothing stored', null],
    ['a record without the user id', JSON.stringify({ ...session, user: { username: 'amy' } })],
    ['a record without a token', JSON.stringify({ ...session, token: '' })],
    ['the JSON null', 'null'],
  ])('leaves %s signed out and in place', async (_name, stored) => {
    const { vault, commands } = installHost(stored);
    const auth = useAuthStore();
    await auth.initialize();
    expect(auth.session).toBeNull();
    expect(auth.isAuthenticated).toBe(false);
    expect(auth.initialized).toBe(true);
    expect(vault.text).toBe(stored);
    expect(commands()).toEqual(['load_auth_session']);
  });

  it('clears stored text that is not JSON', async () => {
    const { vault, commands } = installHost('{not json');
    const auth = useAuthStore();
    await auth.initialize();
    expect(auth.session).toBeNull();
    expect(commands()).toEqual(['load_auth_session', 'clear_auth_session']);
    expect(vault.text).toBeNull();
  });

  it('is initialised even when the host cannot load', async () => {
    const { invoke } = installHost();
    invoke.mockRejectedValueOnce('keychain locked');
    const auth = useAuthStore();
    await expect(auth.initialize()).resolves.toBeUndefined();
    expect(auth.initialized).toBe(true);
    expect(auth.session).toBeNull();
  });

  it('does not undo a sign-in that lands while the lookup is under way', async () => {
    const { invoke } = installHost();
    let answer: (value: string | null) => void = () => undefined;
    invoke.mockImplementationOnce(() => new Promise<string | null>((resolve) => (answer = resolve)));
    const auth = useAuthStore();
    const restoring = auth.initialize();
    await auth.acceptSession(session);
    answer(null);
    await restoring;
    expect(auth.isAuthenticated).toBe(true);
    expect(token).toHaveBeenLastCalledWith('tok-1');
  });
});

describe('acceptSession and signOut', () => {
  it('stores the session as JSON with its fields in order', async () => {
    const { vault } = installHost();
    const auth = useAuthStore();
    // Fields deliberately out of order: the stored form must not depend on that.
    await auth.acceptSession({
      user: { avatar: '', mobile: '', displayName: '李雅', username: 'amy', id: '7' },
      signedInAt: 1714550400000,
      token: 'tok-1',
    });
    expect(vault.text).toBe(
      '{"token":"tok-1","signedInAt":1714550400000,"user":{"id":"7","username":"amy",' +
        '"displayName":"李雅","mobile":"","avatar":""}}',
    );
    expect(token).toHaveBeenLastCalledWith('tok-1');
  });

  it('stays signed in when saving fails', async () => {
    const { invoke } = installHost();
    invoke.mockRejectedValueOnce(new Error('keychain locked'));
    const auth = useAuthStore();
    auth.error = 'API_ERROR';
    await expect(auth.acceptSession(session)).resolves.toBeUndefined();
    expect(auth.isAuthenticated).toBe(true);
    expect(auth.error).toBe('');
  });

  it('signs out locally and ignores a failed clear', async () => {
    const { invoke, commands } = installHost(JSON.stringify(session));
    const auth = useAuthStore();
    await auth.initialize();
    auth.error = 'API_ERROR';
    invoke.mockRejectedValueOnce(new Error('keychain locked'));
    await expect(auth.signOut()).resolves.toBeUndefined();
    expect(auth.session).toBeNull();
    expect(auth.isAuthenticated).toBe(false);
    expect(auth.error).toBe('');
    expect(token).toHaveBeenLastCalledWith('');
    expect(commands()).toEqual(['load_auth_session', 'clear_auth_session']);
    expect(post).not.toHaveBeenCalled();
  });

  it('keeps the session in memory outside the host until sign-out', async () => {
    await useAuthStore().acceptSession(session);
    setActivePinia(createPinia());
    const next = useAuthStore();
    await next.initialize();
    expect(next.session).toEqual(session);
    await next.signOut();
    setActivePinia(createPinia());
    const after = useAuthStore();
    await after.initialize();
    expect(after.session).toBeNull();
  });
});

describe('signInWithSms', () => {
  it('is pending during the call and accepts the session', async () => {
    const { vault } = installHost();
    let answer: (value: unknown) => void = () => undefined;
    post.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const auth = useAuthStore();
    auth.error = 'API_ERROR';
    const signingIn = auth.signInWithSms({ phone: '13800138000', code: '1234' }, 'zh-Hans');
    expect(auth.pending).toBe(true);
    expect(auth.error).toBe('');
    answer({ key: 'tok-2', userid: '8', username: 'bo' });
    await signingIn;
    expect(auth.pending).toBe(false);
    expect(auth.user?.username).toBe('bo');
    expect(JSON.parse(vault.text ?? '')).toMatchObject({ token: 'tok-2' });
  });

  it.each([
    ['the failure message', new Error('network timeout'), 'network timeout'],
    ['AUTH_FAILED without one', new Error(''), 'AUTH_FAILED'],
    ['AUTH_FAILED for a bare value', { status: 500 }, 'AUTH_FAILED'],
  ])('keeps %s as the error and raises again', async (_name, failure, expected) => {
    post.mockRejectedValueOnce(failure);
    const auth = useAuthStore();
    await expect(auth.signInWithSms({ phone: '13800138000', code: '1234' }, 'zh-Hans')).rejects.toBe(failure);
    expect(auth.error).toBe(expected);
    expect(auth.pending).toBe(false);
    expect(auth.session).toBeNull();
  });

  it('keeps a missing identity as INVALID_AUTH_RESPONSE and stores nothing', async () => {
    const { vault } = installHost();
    post.mockResolvedValueOnce({ key: 'tok' });
    const auth = useAuthStore();
    await expect(auth.signInWithSms({ phone: '13800138000', code: '1234' }, 'zh-Hans')).rejects.toThrow(
      'INVALID_AUTH_RESPONSE',
    );
    expect(auth.error).toBe('INVALID_AUTH_RESPONSE');
    expect(vault.text).toBeNull();
  });
});
