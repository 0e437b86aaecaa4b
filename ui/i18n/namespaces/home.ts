// The second-hand market (HomeView); the community board shares its load-more label.
export default {
  'zh-Hans': {
    loadMore: '加载更多',
  },
  ko: {
    loadMore: '상품 더 보기',
  },
};
