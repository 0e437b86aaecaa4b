// The colour theme choices.
export default {
  'zh-Hans': {
    system: '跟随系统',
    light: '浅色',
    dark: '深色',
  },
  ko: {
    system: '시스템',
    light: '라이트',
    dark: '다크',
  },
};
