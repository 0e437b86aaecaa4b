// The sidebar's navigation entries.
export default {
  'zh-Hans': {
    home: '闲置',
    community: '社区',
    mall: '商城',
    messages: '消息',
    profile: '我的',
  },
  ko: {
    home: '중고',
    community: '커뮤니티',
    mall: '쇼핑',
    messages: '메시지',
    profile: '내 정보',
  },
};
