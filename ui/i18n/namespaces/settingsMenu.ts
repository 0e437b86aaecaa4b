// The account settings: the menu's title and the names of its sections.
export default {
  'zh-Hans': {
    title: '账号设置',
    preferences: '语言与显示',
    notifications: '通知设置',
    addresses: '收货地址管理',
    terms: '条款与隐私',
    blocks: '屏蔽管理',
    reports: '举报记录',
    support: '客服中心',
    accountDeletion: '注销账号',
  },
  ko: {
    title: '계정 설정',
    preferences: '언어·화면 설정',
    notifications: '알림 설정',
    addresses: '수취주소 관리',
    terms: '약관·개인정보',
    blocks: '차단 관리',
    reports: '신고 내역',
    support: '고객센터',
    accountDeletion: '계정 삭제',
  },
};
