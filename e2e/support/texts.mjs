// Texts the end-to-end tests expect to see, in both languages.
export const navLabels = {
  'zh-Hans': ['闲置', '社区', '商城', '消息', '我的'],
  ko: ['중고', '커뮤니티', '쇼핑', '메시지', '내 정보'],
};
export const signInLabel = { 'zh-Hans': '登录', ko: '로그인' };
export const themeBackground = { light: 'rgb(244, 247, 245)', dark: 'rgb(12, 17, 15)' };
export const smsSendFailed = {
  'zh-Hans': '验证码发送失败，请检查手机号或稍后重试。',
  ko: '인증번호를 보내지 못했습니다. 번호를 확인하거나 잠시 후 다시 시도해 주세요.',
};
export const updateTexts = {
  available: (version) => `发现新版本 ${version}。`,
  installPrompt: '是否立即更新并重新启动应用？',
  latest: '当前已是最新版本。',
  installFailed: '更新安装失败，请稍后重试。',
  packageManager: '此应用通过系统的软件包管理器更新，请使用软件包管理器安装新版本。',
};
