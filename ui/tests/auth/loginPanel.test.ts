import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { createI18n } from 'vue-i18n';
import QRCode from 'qrcode';
import LoginPanel from '@/components/auth/LoginPanel.vue';
import { loginErrorKey } from '@/components/auth/loginError';
import authMessages from '@/i18n/namespaces/auth';
import { compilePlainMessage } from '@/i18n/plainMessages';
import { useAuthStore } from '@/stores/auth';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);
vi.mock('qrcode', () => ({ default: { toDataURL: vi.fn() } }));

const post = service.post;
const toDataURL = vi.mocked(QRCode.toDataURL) as unknown as ReturnType<typeof vi.fn>;
const zh = authMessages['zh-Hans'];

type Handler = (params: Record<string, unknown>) => unknown;
let handlers: Record<string, Handler>;

/** A promise the test settles by hand, for answers that arrive late. */
function deferred<T = unknown>() {
  let resolve: (value: T) => void = () => undefined;
  let reject: (reason: unknown) => void = () => undefined;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function callsOf(method: string) {
  return post.mock.calls.filter((call) => call[1] === method);
}

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

function mountPanel() {
  const i18n = createI18n({
    legacy: false,
    locale: 'zh-Hans',
    fallbackLocale: 'zh-Hans',
    // The application's own compiler: the bundle ships without vue-i18n's.
    messageCompiler: compilePlainMessage,
    messages: { 'zh-Hans': { auth: zh }, ko: { auth: authMessages.ko } },
  });
  wrapper = mount(LoginPanel, { global: { plugins: [pinia, i18n] } });
  return wrapper;
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  pinia = createPinia();
  setActivePinia(pinia);
  service.reset();
  toDataURL.mockReset();
  toDataURL.mockResolvedValue('data:image/png;base64,QR');
  let tickets = 0;
  handlers = {
    send_sms: () => ({ phone: '13800138000', sms_time: 3 }),
    sms_login: () => ({ key: 'tok', userid: '7', username: 'amy' }),
    create: () => {
      tickets += 1;
      return { ticket: `t${tickets}`, poll_secret: 's', qr_content: `qr-${tickets}`, expires_in: 120 };
    },
    status: () => ({ status: 'pending', expires_in: 100 }),
    cancel: () => ({}),
  };
  post.mockImplementation(async (_controller, method, params) => handlers[method]({ ...params }));
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

const codeButton = (w: VueWrapper) => w.get('.login-code-button');
const errorLine = (w: VueWrapper) => w.find('[role="alert"]');

describe('SMS sign-in', () => {
  it('counts down before another code may be requested', async () => {
    const w = mountPanel();
    expect(codeButton(w).text()).toBe(zh.sendCode);
    expect(w.get('.sms-login-hint').text()).toBe(zh.smsHint);
    const sending = deferred();
    handlers.send_sms = () => sending.promise;
    await w.get('input[name="phone"]').setValue('+86 138 0013 8000');
    await codeButton(w).trigger('click');
    expect(codeButton(w).text()).toBe(zh.sendingCode);
    expect(codeButton(w).attributes('disabled')).toBeDefined();

    sending.resolve({ phone: '13800138000', sms_time: 3 });
    await flushPromises();
    expect(callsOf('send_sms')[0][2]).toEqual({ phone: '13800138000' });
    expect((w.get('input[name="phone"]').element as HTMLInputElement).value).toBe('13800138000');
    expect(w.get('.sms-login-hint').text()).toBe('验证码已发送至 13800138000。');
    expect(codeButton(w).text()).toBe('3秒后重发');
    expect(codeButton(w).attributes('disabled')).toBeDefined();

    await codeButton(w).trigger('click');
    expect(callsOf('send_sms')).toHaveLength(1);

    await vi.advanceTimersByTimeAsync(1000);
    expect(codeButton(w).text()).toBe('2秒后重发');
    await vi.advanceTimersByTimeAsync(2000);
    expect(codeButton(w).text()).toBe(zh.resendCode);
    expect(codeButton(w).attributes('disabled')).toBeUndefined();
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    ['a number that does not normalise', '12800138000', null, zh.phoneInvalid],
    ['a failed send', '13800138000', new Error('API_ERROR'), zh.smsSendFailed],
  ])('shows %s and starts no countdown', async (_name, phone, failure, text) => {
    if (failure) handlers.send_sms = () => Promise.reject(failure);
    const w = mountPanel();
    await w.get('input[name="phone"]').setValue(phone);
    await codeButton(w).trigger('click');
    await flushPromises();
    expect(errorLine(w).text()).toBe(text);
    expect(errorLine(w).classes()).toContain('login-error');
    expect(codeButton(w).text()).toBe(zh.sendCode);
    expect(codeButton(w).attributes('disabled')).toBeUndefined();
    expect(callsOf('send_sms')).toHaveLength(failure ? 1 : 0);
  });

  it('signs in on Enter, empties the code and emits success', async () => {
    const w = mountPanel();
    const signing = deferred();
    handlers.sms_login = () => signing.promise;
    await w.get('input[name="phone"]').setValue('13800138000');
    await w.get('input[name="code"]').setValue('12 34');
    await w.get('input[name="code"]').trigger('keydown', { key: 'Enter' });
    const submit = w.get('.login-submit');
    expect(submit.attributes('disabled')).toBeDefined();
    expect(submit.text()).toBe(zh.signingIn);
    expect(submit.find('.spinner').exists()).toBe(true);

    signing.resolve({ key: 'tok', userid: '7', username: 'amy' });
    await flushPromises();
    expect(callsOf('sms_login')[0][2]).toMatchObject({ code: '1234', locale: 'zh-Hans' });
    expect(useAuthStore().isAuthenticated).toBe(true);
    expect(w.emitted('success')).toHaveLength(1);
    expect((w.get('input[name="code"]').element as HTMLInputElement).value).toBe('');
    expect(w.get('.login-submit').text()).toBe(zh.signIn);
  });

  it.each([
    ['a short code', '123', null, zh.codeInvalid, 0],
    ['a network failure', '1234', new Error('Network request failed'), zh.networkError, 1],
    ['an unreadable answer', '1234', new Error('INVALID_SERVER_RESPONSE'), zh.invalidResponse, 1],
    ['a service refusal', '1234', new Error('验证码错误'), zh.smsLoginFailed, 1],
  ])('shows %s from the store and empties the code', async (_name, code, failure, text, calls) => {
    if (failure) handlers.sms_login = () => Promise.reject(failure);
    const w = mountPanel();
    await w.get('input[name="phone"]').setValue('13800138000');
    await w.get('input[name="code"]').setValue(code);
    await w.get('form').trigger('submit');
    await flushPromises();
    expect(errorLine(w).text()).toBe(text);
    expect(callsOf('sms_login')).toHaveLength(calls);
    expect((w.get('input[name="code"]').element as HTMLInputElement).value).toBe('');
    expect(w.emitted('success')).toBeUndefined();
  });

  it('still shows the error of a sign-in made in another panel', async () => {
    useAuthStore().error = 'API_ERROR';
    const w = mountPanel();
    expect(errorLine(w).text()).toBe(zh.smsLoginFailed);
  });
});

describe('loginErrorKey', () => {
  it.each([
    ['', ''],
    ['SMS_PHONE_INVALID', 'auth.phoneInvalid'],
    ['SMS_CODE_INVALID', 'auth.codeInvalid'],
    ['SMS_SEND_FAILED', 'auth.smsSendFailed'],
    ['INVALID_AUTH_RESPONSE', 'auth.invalidResponse'],
    ['INVALID_SERVER_RESPONSE', 'auth.invalidResponse'],
    ['NetworkError when attempting to fetch resource.', 'auth.networkError'],
    ['request TIMEOUT', 'auth.networkError'],
    ['API_ERROR', 'auth.smsLoginFailed'],
    ['AUTH_FAILED', 'auth.smsLoginFailed'],
    ['账号已冻结', 'auth.smsLoginFailed'],
  ])('%j shows %j', (code, key) => {
    expect(loginErrorKey(code)).toBe(key);
  });
});

describe('QR sign-in', () => {
  async function openQr(w: VueWrapper) {
    await w.findAll('[role="tab"]')[1].trigger('click');
    await flushPromises();
  }
  const caption = (w: VueWrapper) => w.get('.qr-login-caption').text();
  const refresh = (w: VueWrapper) => w.findAll('.qr-login-pane button');

  it('shows the code and polls at 1200 ms, then 1800 ms, and 3000 ms after a failure', async () => {
    const w = mountPanel();
    const creating = deferred();
    handlers.create = () => creating.promise;
    await w.findAll('[role="tab"]')[1].trigger('click');
    expect(caption(w)).toBe(zh.qrCreating);
    expect(w.find('.qr-login-pane .spinner').exists()).toBe(true);
    expect(w.findAll('[role="tab"]')[1].classes()).toContain('active');

    creating.resolve({ ticket: 't1', poll_secret: 's1', qr_content: 'qr-1', expires_in: 120 });
    await flushPromises();
    expect(toDataURL).toHaveBeenCalledWith('qr-1', {
      width: 224,
      margin: 1,
      errorCorrectionLevel: 'M',
      color: { dark: '#102f31', light: '#ffffff' },
    });
    expect(w.get('.qr-login-pane img').attributes()).toMatchObject({
      src: 'data:image/png;base64,QR',
      alt: zh.qrLogin,
    });
    expect(caption(w)).toBe('请在 120 秒内使用手机 App 确认登录。');
    expect(refresh(w)).toHaveLength(0);

    await vi.advanceTimersByTimeAsync(1199);
    expect(callsOf('status')).toHaveLength(0);
    handlers.status = () => ({ status: 'scanned', expires_in: 95 });
    await vi.advanceTimersByTimeAsync(1);
    expect(callsOf('status')[0][2]).toEqual({ ticket: 't1', poll_secret: 's1' });
    expect(caption(w)).toBe('请在 95 秒内使用手机 App 确认登录。');

    handlers.status = () => Promise.reject(new Error('timeout'));
    await vi.advanceTimersByTimeAsync(1799);
    expect(callsOf('status')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(callsOf('status')).toHaveLength(2);
    expect(caption(w)).toBe(zh.qrError);
    expect(refresh(w)[0].text()).toBe(zh.qrRefresh);

    handlers.status = () => ({ status: 'pending', expires_in: 0 });
    await vi.advanceTimersByTimeAsync(2999);
    expect(callsOf('status')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(callsOf('status')).toHaveLength(3);
    expect(caption(w)).toBe(zh.qrHint);
    expect(refresh(w)).toHaveLength(0);
    expect(vi.getTimerCount()).toBe(1);
  });

  it('stops at expiry and starts afresh on refresh', async () => {
    const w = mountPanel();
    await openQr(w);
    handlers.status = () => ({ status: 'expired' });
    await vi.advanceTimersByTimeAsync(1200);
    expect(caption(w)).toBe(zh.qrExpired);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(callsOf('status')).toHaveLength(1);
    expect(callsOf('cancel')).toHaveLength(0);

    handlers.status = () => ({ status: 'pending' });
    await refresh(w)[0].trigger('click');
    await flushPromises();
    expect(callsOf('create')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1200);
    expect(callsOf('status').at(-1)?.[2]).toEqual({ ticket: 't2', poll_secret: 's' });
  });

  it('shows an error and polls nothing when the ticket cannot be made', async () => {
    handlers.create = () => ({ ticket: 't1', qr_content: 'qr-1' });
    const w = mountPanel();
    await openQr(w);
    expect(caption(w)).toBe(zh.qrError);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(callsOf('status')).toHaveLength(0);

    // Choosing the QR tab again after a failure tries again.
    handlers.create = () => ({ ticket: 't9', poll_secret: 's', qr_content: 'qr-9' });
    await openQr(w);
    expect(callsOf('create')).toHaveLength(2);
    expect(w.find('.qr-login-pane img').exists()).toBe(true);
  });

  it('cancels once on switching to SMS and drops the answer then in flight', async () => {
    const w = mountPanel();
    await w.get('input[name="phone"]').setValue('13800138000');
    await openQr(w);
    const polling = deferred();
    handlers.status = () => polling.promise;
    await vi.advanceTimersByTimeAsync(1200);
    expect(callsOf('status')).toHaveLength(1);

    await w.findAll('[role="tab"]')[0].trigger('click');
    await w.findAll('[role="tab"]')[0].trigger('click');
    expect(callsOf('cancel').map((call) => call[2])).toEqual([{ ticket: 't1', poll_secret: 's' }]);
    expect((w.get('input[name="phone"]').element as HTMLInputElement).value).toBe('13800138000');

    polling.resolve({ status: 'authenticated', key: 'tok', userid: '7' });
    await flushPromises();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(useAuthStore().isAuthenticated).toBe(false);
    expect(w.emitted('success')).toBeUndefined();
    expect(callsOf('status')).toHaveLength(1);

    handlers.status = () => ({ status: 'pending' });
    await openQr(w);
    expect(callsOf('create')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1200);
    expect(callsOf('status').at(-1)?.[2]).toEqual({ ticket: 't2', poll_secret: 's' });
  });

  it('cancels a ticket that arrives after the member switched away', async () => {
    const w = mountPanel();
    const creating = deferred();
    handlers.create = () => creating.promise;
    await w.findAll('[role="tab"]')[1].trigger('click');
    await w.findAll('[role="tab"]')[0].trigger('click');
    creating.resolve({ ticket: 'late', poll_secret: 's', qr_content: 'qr' });
    await flushPromises();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(callsOf('status')).toHaveLength(0);
    expect(callsOf('cancel').map((call) => call[2])).toEqual([{ ticket: 'late', poll_secret: 's' }]);
  });

  it('accepts an approved ticket and emits success', async () => {
    const w = mountPanel();
    await openQr(w);
    handlers.status = () => ({ status: 'authenticated', key: 'tok-qr', userid: '9', truename: '金' });
    await vi.advanceTimersByTimeAsync(1200);
    const auth = useAuthStore();
    expect(auth.isAuthenticated).toBe(true);
    expect(auth.user?.displayName).toBe('金');
    expect(w.emitted('success')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(callsOf('status')).toHaveLength(1);
    w.unmount();
    wrapper = null;
    expect(callsOf('cancel')).toHaveLength(0);
  });

  it('keeps polling on an approval without a usable session', async () => {
    const w = mountPanel();
    await openQr(w);
    handlers.status = () => ({ status: 'authenticated', key: 'tok' });
    await vi.advanceTimersByTimeAsync(1200);
    expect(caption(w)).toBe(zh.qrError);
    expect(useAuthStore().isAuthenticated).toBe(false);
    await vi.advanceTimersByTimeAsync(3000);
    expect(callsOf('status')).toHaveLength(2);
  });

  it('ends the ticket when the panel is removed', async () => {
    const w = mountPanel();
    await openQr(w);
    w.unmount();
    wrapper = null;
    expect(callsOf('cancel')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(callsOf('status')).toHaveLength(0);
  });
});
