// The member's mall orders.
export default {
  'zh-Hans': {
    viewAll: '全部订单',
  },
  ko: {
    viewAll: '전체 주문',
  },
};
