// The product's name, the same in both languages.
export default {
  'zh-Hans': 'Tamwick',
  ko: 'Tamwick',
};
