// The address book in the real window: page-side expressions and the texts the tests expect.

export const addressTexts = {
  'zh-Hans': {
    count: (count) => `已保存 ${count} 个地址`,
    default: '默认',
    deleteConfirm: '确定删除该地址吗？',
    saved: '地址已保存。',
    noDistrict: '无下级地区',
  },
  ko: {
    count: (count) => `저장된 주소 ${count}개`,
    default: '기본',
    deleteConfirm: '이 주소를 삭제할까요?',
    saved: '주소를 저장했습니다.',
    noDistrict: '상세 지역 없음',
  },
};

/** The address book as the member sees it; null while it is not shown. */
export const addressBook = `(() => {
  const book = document.querySelector('.address-manager');
  if (!book) return null;
  const form = book.querySelector('.address-form');
  return {
    count: book.querySelector('.address-count').textContent.trim(),
    busy: book.querySelector('.address-loading') !== null,
    rows: Array.from(book.querySelectorAll('.address-row')).map((row) => ({
      id: row.dataset.addressId,
      name: row.querySelector('.address-recipient').firstChild.textContent.trim(),
      isDefault: row.querySelector('.address-default-mark')?.textContent.trim() ?? '',
      line: row.querySelector('.address-line').textContent.trim(),
      phone: row.querySelector('.address-phone-line').textContent.trim(),
    })),
    form: form && {
      cities: form.querySelectorAll('.region-city option').length,
      preview: form.querySelector('.address-preview').textContent.trim(),
      firstDistrictOption: form.querySelector('.region-district option').textContent.trim(),
      saveEnabled: !form.querySelector('.address-save').disabled,
    },
    notice: book.querySelector('.address-notice')?.textContent.trim() ?? '',
    error: book.querySelector('.address-error')?.textContent.trim() ?? '',
  };
})()`;

/** Sets `value` on the select matching `selector` as a member's choice would. */
export async function chooseOption(session, selector, value) {
  await session.execute(
    `const select = document.querySelector(arguments[0]);
     select.value = arguments[1];
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    selector,
    value,
  );
}
