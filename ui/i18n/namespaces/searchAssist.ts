// The search field's history and suggestion panel.
export default {
  'zh-Hans': {
    history: '最近搜索',
    recommended: '推荐搜索',
    clearAll: '全部删除',
    remove: '删除 {keyword} 搜索记录',
  },
  ko: {
    history: '최근 검색어',
    recommended: '추천 검색어',
    clearAll: '전체 삭제',
    remove: '{keyword} 검색 기록 삭제',
  },
};
