import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import UpdateButton from '@/components/desktopUpdate/UpdateButton.vue';
import { checkForUpdate, desktopUpdateState, installUpdate } from '@/host/desktopUpdate';
import { createAppI18n } from '@/i18n';
import { fakeHost, startInsideHost, type HostInvoke } from '../support/hostBridge';

let invoke: HostInvoke;

/** The update state as the script sets it up inside the host; no command has an answer yet. */
function startedInsideHost(): void {
  invoke = startInsideHost().invoke;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  vi.stubGlobal('alert', vi.fn());
  vi.stubGlobal(
    'confirm',
    vi.fn(() => true),
  );
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the update state', () => {
  it('is off outside the host: no command is sent', async () => {
    // A bridge that appears after the script loaded does not turn the feature on.
    invoke = fakeHost().invoke;
    expect(desktopUpdateState.enabled).toBe(false);
    await expect(checkForUpdate()).resolves.toBeNull();
    await installUpdate();
    expect(invoke).not.toHaveBeenCalled();
  });

  it('shares one command call between concurrent checks', async () => {
    startedInsideHost();
    const answer = deferred<unknown>();
    invoke.mockReturnValueOnce(answer.promise);
    const first = checkForUpdate();
    const second = checkForUpdate();
    expect(desktopUpdateState.checking).toBe(true);
    answer.resolve({ version: '1.0.2', notes: 'Fixes' });
    await expect(first).resolves.toEqual({ version: '1.0.2', notes: 'Fixes' });
    await expect(second).resolves.toEqual({ version: '1.0.2', notes: 'Fixes' });
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('check_desktop_update', {}, undefined);
    expect(desktopUpdateState.checking).toBe(false);
    expect(desktopUpdateState.update).toEqual({ version: '1.0.2', notes: 'Fixes' });
  });

  it('keeps a known update when a later check fails, and rejects a broken answer', async () => {
    startedInsideHost();
    invoke.mockResolvedValueOnce({ version: '1.0.2' });
    await checkForUpdate();
    invoke.mockRejectedValueOnce(new Error('Could not fetch a valid release JSON from the remote'));
    await expect(checkForUpdate()).rejects.toThrow('valid release JSON');
    invoke.mockResolvedValueOnce({ version: 7 });
    await expect(checkForUpdate()).rejects.toThrow('INVALID_UPDATE_RESPONSE');
    expect(desktopUpdateState.update).toEqual({ version: '1.0.2', notes: null });
    expect(desktopUpdateState.checking).toBe(false);
  });

  it('refuses a second install while one runs', async () => {
    startedInsideHost();
    const answer = deferred<unknown>();
    invoke.mockReturnValueOnce(answer.promise);
    const first = installUpdate();
    await installUpdate();
    expect(desktopUpdateState.installing).toBe(true);
    answer.reject(new Error('Download request failed with status: 500'));
    await expect(first).rejects.toThrow('status: 500');
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(desktopUpdateState.installing).toBe(false);
  });
});

describe('the update button', () => {
  function button() {
    startedInsideHost();
    return mount(UpdateButton, { global: { plugins: [createAppI18n('zh-Hans')] } });
  }

  it('is busy while the start-up check runs, then marks an offer', async () => {
    const wrapper = button();
    const answer = deferred<unknown>();
    invoke.mockReturnValueOnce(answer.promise);
    const check = checkForUpdate();
    await flushPromises();
    expect(wrapper.attributes('disabled')).toBeDefined();
    expect(wrapper.find('svg').classes()).toContain('spinning');
    answer.resolve({ version: '1.0.2', notes: null });
    await check;
    await flushPromises();
    expect(wrapper.attributes('disabled')).toBeUndefined();
    expect(wrapper.classes()).toContain('available');
    expect(wrapper.find('.update-badge').attributes('aria-hidden')).toBe('true');
    expect(wrapper.attributes('title')).toBe('发现新版本 1.0.2。');
    expect(wrapper.attributes('aria-label')).toBe('更新');
  });

  it.each([
    ['  \n ', '发现新版本 1.0.2。\n\n是否立即更新并重新启动应用？'],
    [null, '发现新版本 1.0.2。\n\n是否立即更新并重新启动应用？'],
    ['  Faster chat.\n', '发现新版本 1.0.2。\n\nFaster chat.\n\n是否立即更新并重新启动应用？'],
  ])('checks by hand and asks before installing (notes %j)', async (notes, question) => {
    const wrapper = button();
    invoke.mockResolvedValueOnce({ version: '1.0.2', notes }).mockResolvedValueOnce(null);
    await wrapper.trigger('click');
    await flushPromises();
    expect(window.confirm).toHaveBeenCalledWith(question);
    expect(invoke.mock.calls.map(([command]) => command)).toEqual(['check_desktop_update', 'install_desktop_update']);
    // The host found nothing to install at install time: nothing is shown and the offer stays.
    expect(window.alert).not.toHaveBeenCalled();
    expect(wrapper.find('.update-badge').exists()).toBe(true);
    expect(wrapper.attributes('disabled')).toBeUndefined();
  });

  it('tells when the version is the newest and when the check fails', async () => {
    const wrapper = button();
    invoke.mockResolvedValueOnce(null);
    await wrapper.trigger('click');
    await flushPromises();
    expect(window.alert).toHaveBeenLastCalledWith('当前已是最新版本。');
    invoke.mockRejectedValueOnce(new Error('offline'));
    await wrapper.trigger('click');
    await flushPromises();
    expect(window.alert).toHaveBeenLastCalledWith('无法检查更新，请稍后重试。');
    expect(console.error).toHaveBeenCalledWith('desktop update check failed', new Error('offline'));
    expect(window.confirm).not.toHaveBeenCalled();
  });

  it('keeps the offer when declined and reports a failed install', async () => {
    const wrapper = button();
    desktopUpdateState.update = { version: '1.0.2', notes: null };
    vi.mocked(window.confirm).mockReturnValueOnce(false);
    await wrapper.trigger('click');
    await flushPromises();
    expect(invoke).not.toHaveBeenCalled();
    expect(wrapper.find('.update-badge').exists()).toBe(true);

    invoke.mockRejectedValueOnce(new Error('signature mismatch'));
    await wrapper.trigger('click');
    await flushPromises();
    expect(invoke.mock.calls.map(([command]) => command)).toEqual(['install_desktop_update']);
    expect(console.error).toHaveBeenCalledWith('desktop update install failed', new Error('signature mismatch'));
    expect(window.alert).toHaveBeenLastCalledWith('更新安装失败，请稍后重试。');
  });

  it.each([
    ['zh-Hans', '此应用通过系统的软件包管理器更新，请使用软件包管理器安装新版本。', '更新安装失败，请稍后重试。'],
    [
      'ko',
      '이 앱은 시스템 패키지 관리자를 통해 업데이트됩니다. 패키지 관리자로 새 버전을 설치해 주세요.',
      '업데이트를 설치하지 못했습니다. 잠시 후 다시 시도해 주세요.',
    ],
  ] as const)(
    'sends a copy of the package manager to it (%s), other failures stay generic',
    async (locale, text, failed) => {
      startedInsideHost();
      const wrapper = mount(UpdateButton, { global: { plugins: [createAppI18n(locale)] } });
      desktopUpdateState.update = { version: '1.0.2', notes: null };
      // The bridge rejects with the host's text as it is.
      invoke.mockRejectedValueOnce(
        "PACKAGE_MANAGER: this copy of the application is updated through the system's package manager",
      );
      await wrapper.trigger('click');
      await flushPromises();
      expect(window.alert).toHaveBeenLastCalledWith(text);
      // The word must lead the text: a failure that merely mentions it is an ordinary one.
      invoke.mockRejectedValueOnce('the update could not be installed (staging): PACKAGE_MANAGER: x');
      await wrapper.trigger('click');
      await flushPromises();
      expect(window.alert).toHaveBeenLastCalledWith(failed);
      expect(window.alert).toHaveBeenCalledTimes(2);
    },
  );
});
