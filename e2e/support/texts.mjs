// Texts the end-to-end tests expect to see, in both languages.
export const navLabels = {
  'zh-Hans': ['闲置', '社区', '商城', '消息', '我的'],
  ko: ['중고', '커뮤니티', '쇼핑', '메시지', '내 정보'],
};
export const signInLabel = { 'zh-Hans': '登录', ko: '로그인' };
export const themeBackground = { light: 'rgb(244, 247, 245)', dark: 'rgb(12, 17, 15)' };
