// The member's mall orders (OrdersView); the profile overview links here with `viewAll`.
export default {
  'zh-Hans': {
    title: '我的订单',
    subtitle: '查看订单状态与配送进度。',
    viewAll: '全部订单',
    statusTabs: '订单状态',
    tabs: {
      all: '全部',
      completed: '已完成',
    },
  },
  ko: {
    title: '내 주문',
    subtitle: '주문 상태와 배송 진행 상황을 확인하세요.',
    viewAll: '전체 주문',
    statusTabs: '주문 상태',
    tabs: {
      all: '전체',
      completed: '완료',
    },
  },
};
