// Trade-status badges of second-hand listings.
export default {
  'zh-Hans': {
    available: '在售',
    reserved: '已预订',
    sold: '已售出',
  },
  ko: {
    available: '판매중',
    reserved: '예약중',
    sold: '판매완료',
  },
};
