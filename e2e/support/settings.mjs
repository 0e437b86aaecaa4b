// The member's settings page in the real window: page-side expressions, the members the sandbox
// seeds for it, and the texts the tests expect in both languages.
import assert from 'node:assert/strict';
import { footerIdLine, signInBySms } from './auth.mjs';

/** A member with two blocked sellers and three reports. */
export const MODERATING_MEMBER = { phone: '18643378899', id: '10005' };
/** A member whose notifications are all off. */
export const SILENT_MEMBER = { phone: '15004335566', id: '10003' };

export const settingsTexts = {
  'zh-Hans': {
    title: '账号设置',
    notificationSaved: '通知设置已保存到账号。',
    notificationFailed: '无法保存通知设置。',
    feedbackSent: '反馈已提交。',
    noBlocks: '没有已屏蔽用户。',
    deletedTitle: '账号已注销',
  },
  ko: {
    title: '계정 설정',
    notificationSaved: '알림 설정을 계정에 저장했습니다.',
    notificationFailed: '알림 설정을 저장하지 못했습니다.',
    feedbackSent: '피드백을 접수했습니다.',
    noBlocks: '차단한 사용자가 없습니다.',
    deletedTitle: '계정이 삭제되었습니다',
  },
};

/** The page's heading. */
export const settingsTitle = `(document.querySelector('.profile-settings-view .settings-header h1')?.textContent ?? '')`;

/** The section's error line, or ''. */
export const settingsError = `(document.querySelector('.profile-settings-view .settings-error')?.textContent ?? '')`;

/** The section's notice line, or ''. */
export const settingsNotice = `(document.querySelector('.profile-settings-view .settings-notice')?.textContent ?? '')`;

/** The notification switch: whether it is on and whether it can be pressed. */
export const notificationSwitch = `(() => {
  const input = document.querySelector('.settings-notification-switch');
  return input ? { on: input.checked, enabled: !input.disabled } : null;
})()`;

/** The ids of the block rows shown, in order. */
export const blockIds = `Array.from(document.querySelectorAll('.settings-block-row'), (row) => row.dataset.blockId)`;

/** The completion panel of a deletion shows. */
export const deletedPanelShown = `!!document.querySelector('.profile-settings-view .settings-deleted-panel')`;

/** Nobody is signed in: the footer shows no member id. */
export const nobodySignedIn = `!${footerIdLine}.startsWith('ID ')`;

/** Shows `section` of the settings page and waits until its data has loaded. */
export async function openSettings(session, section) {
  await session.execute(`location.hash = arguments[0];`, `#/profile/settings/${section}`);
  await session.waitUntil(
    `!!document.querySelector('.settings-nav-link.active[data-section="${section}"]') && !document.querySelector('.settings-loading')`,
    { timeout: 15000 },
  );
}

/** Signs out from the profile menu and waits for the sign-in panel. */
export async function signOut(session) {
  await session.execute(`location.hash = '#/profile';`);
  await (await session.waitFor('.profile-menu-button')).click();
  await (await session.waitFor('.profile-sign-out')).click();
  await session.waitFor('.profile-view .login-panel');
  await session.waitUntil(nobodySignedIn);
}

/** Signs `member` in from the settings page, which offers sign-in itself. */
export async function signInOnSettings(session, sandbox, member) {
  await session.execute(`location.hash = '#/profile/settings/preferences';`);
  await session.waitFor('.profile-settings-view .login-panel');
  await signInBySms(session, sandbox, member.phone);
  await session.waitUntil(`${footerIdLine} === 'ID ${member.id}'`, { timeout: 10000 });
  await session.waitFor('.profile-settings-view .settings-nav');
}

/** Every feedback the sandbox's support received, newest first. */
export async function feedbackReceived(sandbox) {
  const answer = await sandbox.control('GET', '/sandbox/settings/feedback');
  assert.equal(answer.status, 200, answer.text);
  return answer.json.feedback;
}
