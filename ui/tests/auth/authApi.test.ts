import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  createQrTicket,
  normalizePhone,
  pollQrTicket,
  requestSmsCode,
  sessionFromAuthResponse,
  smsSignIn,
} from '@/api/auth';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

const post = service.post;

beforeEach(() => service.reset());

describe('normalizePhone', () => {
  it.each([
    ['13800138000', '13800138000'],
    ['+86 138-0013-8000', '13800138000'],
    ['8613800138000', '13800138000'],
    [' 199 1234 5678 ', '19912345678'],
    ['008613800138000', ''],
    ['12800138000', ''],
    ['1380013800', ''],
    ['138001380001', ''],
    ['', ''],
  ])('%j gives %j', (input, expected) => {
    expect(normalizePhone(input)).toBe(expected);
  });
});

describe('sessionFromAuthResponse', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2024-05-01T08:00:00Z'));
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    {
      name: 'every field given',
      data: {
        key: ' tok ',
        userid: 42,
        username: 'amy',
        truename: 'Amy Li',
        usermobile: '13800138000',
        useravatar: 'https://cdn.example/a.png',
      },
      fallback: '',
      token: 'tok',
      user: {
        id: '42',
        username: 'amy',
        displayName: 'Amy Li',
        mobile: '13800138000',
        avatar: 'https://cdn.example/a.png',
      },
    },
    {
      name: 'empty real name falls back to the user name',
      data: { key: 'tok', userid: ' 7 ', username: 'amy', truename: '' },
      fallback: '13800138000',
      token: 'tok',
      user: { id: '7', username: 'amy', displayName: 'amy', mobile: '', avatar: '' },
    },
    {
      name: 'empty user name falls back to the given name',
      data: { key: 'tok', userid: '7', username: '', truename: null },
      fallback: '13800138000',
      token: 'tok',
      user: {
        id: '7',
        username: '13800138000',
        displayName: '13800138000',
        mobile: '',
        avatar: '',
      },
    },
  ])('$name', ({ data, fallback, token, user }) => {
    expect(sessionFromAuthResponse(data, fallback)).toEqual({
      token,
      signedInAt: Date.parse('2024-05-01T08:00:00Z'),
      user,
    });
  });

  it.each([
    ['no key', { userid: '7' }],
    ['blank key', { key: '   ', userid: '7' }],
    ['no user id', { key: 'tok' }],
    ['blank user id', { key: 'tok', userid: ' ' }],
    ['not an object', 'tok'],
    ['null', null],
  ])('%s raises INVALID_AUTH_RESPONSE', (_name, data) => {
    expect(() => sessionFromAuthResponse(data)).toThrow('INVALID_AUTH_RESPONSE');
  });
});

describe('requestSmsCode', () => {
  it.each([
    ['missing', {}, 60],
    ['zero', { sms_time: 0 }, 60],
    ['five', { sms_time: 5 }, 5],
    ['the text "60"', { sms_time: '60' }, 60],
    ['not a number', { sms_time: 'soon' }, 60],
    ['negative', { sms_time: -3 }, 1],
  ])('cooldown %s', async (_name, answer, cooldown) => {
    post.mockResolvedValueOnce(answer);
    const sent = await requestSmsCode('+86 138 0013 8000');
    expect(post).toHaveBeenCalledWith('desktop_auth', 'send_sms', { phone: '13800138000' });
    expect(sent).toEqual({ phone: '13800138000', cooldown });
  });

  it('takes the number the service answers', async () => {
    post.mockResolvedValueOnce({ phone: 13900139000, sms_time: 30 });
    expect(await requestSmsCode('13800138000')).toEqual({ phone: '13900139000', cooldown: 30 });
  });

  it('refuses a number that does not normalise without a request', async () => {
    await expect(requestSmsCode('0086 138 0013 8000')).rejects.toThrow('SMS_PHONE_INVALID');
    expect(post).not.toHaveBeenCalled();
  });
});

describe('smsSignIn', () => {
  it('sends the code digits, the platform and the locale twice', async () => {
    post.mockResolvedValueOnce({ key: 'tok', userid: '7' });
    const session = await smsSignIn({ phone: '+86 13800138000', code: '12 34' }, 'ko');
    expect(post).toHaveBeenCalledWith('desktop_auth', 'sms_login', {
      phone: '13800138000',
      code: '1234',
      client: 'macos',
      locale: 'ko',
      lang: 'ko',
    });
    expect(session.user.username).toBe('13800138000');
  });

  it.each([
    ['three digits', '13800138000', '123', 'SMS_CODE_INVALID'],
    ['seven digits', '13800138000', '1234567', 'SMS_CODE_INVALID'],
    ['no digits', '13800138000', 'abcd', 'SMS_CODE_INVALID'],
    ['a bad number before the code', '12800138000', '1', 'SMS_PHONE_INVALID'],
  ])('refuses %s before any request', async (_name, phone, code, message) => {
    await expect(smsSignIn({ phone, code }, 'zh-Hans')).rejects.toThrow(message);
    expect(post).not.toHaveBeenCalled();
  });

  it('accepts six digits', async () => {
    post.mockResolvedValueOnce({ key: 'tok', userid: '7' });
    await smsSignIn({ phone: '13800138000', code: '123456' }, 'zh-Hans');
    expect(post.mock.calls[0][2]).toMatchObject({ code: '123456' });
  });
});

describe('QR tickets', () => {
  const ticket = { ticket: 't1', pollSecret: 's1', qrContent: 'q1', expiresIn: 300 };

  it('maps a created ticket, with 300 s when no expiry is given', async () => {
    post.mockResolvedValueOnce({ ticket: 't1', poll_secret: 's1', qr_content: 'q1' });
    expect(await createQrTicket()).toEqual(ticket);
    expect(post).toHaveBeenCalledWith('desktop_auth', 'create', { client: 'macos' });
    post.mockResolvedValueOnce({ ticket: 't1', poll_secret: 's1', qr_content: 'q1', expires_in: '90' });
    expect((await createQrTicket()).expiresIn).toBe(90);
  });

  it.each(['ticket', 'poll_secret', 'qr_content'])('refuses a ticket without %s', async (field) => {
    const answer: Record<string, string> = { ticket: 't1', poll_secret: 's1', qr_content: 'q1' };
    delete answer[field];
    post.mockResolvedValueOnce(answer);
    await expect(createQrTicket()).rejects.toThrowError(/^INVALID_SERVER_RESPONSE$/);
  });

  it('reads a status answer', async () => {
    post.mockResolvedValueOnce({});
    expect(await pollQrTicket(ticket)).toEqual({ status: 'pending', expiresIn: 0 });
    expect(post).toHaveBeenCalledWith('desktop_auth', 'status', { ticket: 't1', poll_secret: 's1' });

    post.mockResolvedValueOnce({ status: 'authenticated', expires_in: 12, key: 'tok', userid: '9' });
    const answer = await pollQrTicket(ticket);
    expect(answer.expiresIn).toBe(12);
    expect(answer.session?.token).toBe('tok');
    expect(answer.session?.user.username).toBe('');
  });

  it('fails an authenticated answer without a usable session', async () => {
    post.mockResolvedValueOnce({ status: 'authenticated', key: 'tok' });
    await expect(pollQrTicket(ticket)).rejects.toThrow('INVALID_AUTH_RESPONSE');
  });
});
