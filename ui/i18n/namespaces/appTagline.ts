// The line under the name in the sidebar.
export default {
  'zh-Hans': '邻里生活，一站连接',
  ko: '우리 동네의 모든 것',
};
