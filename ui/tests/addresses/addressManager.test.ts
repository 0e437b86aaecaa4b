import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { addAddress, addressFromRecord, fetchAddresses, emptyAddressForm } from '@/api/addresses';
import AddressManager from '@/components/addresses/AddressManager.vue';
import { createAppI18n } from '@/i18n';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

const HOME = {
  address_id: 7,
  true_name: '金美善 김미선',
  mob_phone: '13800138000',
  area_id: 45060,
  city_id: 1674,
  area_info: '吉林 延边 延吉 发展区',
  address: '长白山西路 1088 号 &amp; 3 单元',
  is_default: 1,
};
const OFFICE = {
  address_id: '8',
  true_name: '박지민',
  mob_phone: '',
  tel_phone: '0433-2512345',
  area_id: '1677',
  city_id: '1677',
  area_info: '吉林 延边 珲春',
  address: '新安街 9 号',
  is_default: '0',
};

describe('MemberAddress', () => {
  it.each([
    [
      'numbers as numbers, the name in Chinese only',
      HOME,
      'zh-Hans',
      {
        id: '7',
        name: '金美善',
        phone: '13800138000',
        areaId: '45060',
        cityId: '1674',
        areaInfo: '吉林 延边 延吉 发展区',
        address: '长白山西路 1088 号 & 3 单元',
        isDefault: true,
      },
    ],
    ['the whole name in Korean', HOME, 'ko', { name: '金美善 김미선', isDefault: true }],
    [
      'numbers as text, only a landline',
      OFFICE,
      'zh-Hans',
      { id: '8', name: '', phone: '0433-2512345', areaId: '1677', cityId: '1677', isDefault: false },
    ],
    ['a default mark given as text', { ...OFFICE, is_default: '1' }, 'ko', { name: '박지민', isDefault: true }],
    ['a default mark of 2', { ...OFFICE, is_default: 2 }, 'ko', { isDefault: false }],
  ])('maps %s', (_name, record, locale, expected) => {
    expect(addressFromRecord(record, locale)).toMatchObject(expected);
  });

  it('drops records without an id and reads an absent list as empty', async () => {
    service.get.mockResolvedValueOnce({ address_list: [HOME, { ...OFFICE, address_id: '' }, null] });
    expect((await fetchAddresses('zh-Hans')).map((address) => address.id)).toEqual(['7']);
    service.get.mockResolvedValueOnce({});
    expect(await fetchAddresses('zh-Hans')).toEqual([]);
    expect(service.get).toHaveBeenCalledWith('member_address', 'address_list');
  });

  it('sends every field of a new address, the city falling back to the area', async () => {
    service.post.mockResolvedValue({ address_id: 9 });
    await addAddress({
      ...emptyAddressForm(),
      name: ' 李明 ',
      phone: ' 13912340000 ',
      areaId: '1678',
      areaInfo: '吉林 延边 龙井',
      address: ' 海兰路 3 号 ',
      isDefault: true,
    });
    expect(service.post).toHaveBeenCalledWith('member_address', 'address_add', {
      true_name: '李明',
      area_id: '1678',
      city_id: '1678',
      area_info: '吉林 延边 龙井',
      address: '海兰路 3 号',
      mob_phone: '13912340000',
      tel_phone: '',
      city_text: '',
      area_text: '',
      zipcode: '',
      addx: 0,
      addy: 0,
      is_default: 'true',
    });
  });
});

describe('AddressManager', () => {
  let wrapper: VueWrapper | null = null;
  let list: unknown[];

  beforeEach(() => {
    service.reset();
    list = [HOME, OFFICE];
    // The region tree fails, so the built-in cities are offered.
    service.get.mockImplementation(async (controller) => {
      if (controller === 'area') throw new Error('offline');
      return { address_list: list };
    });
    service.post.mockResolvedValue('1');
  });

  afterEach(() => {
    wrapper?.unmount();
    wrapper = null;
    vi.unstubAllGlobals();
  });

  let i18n: ReturnType<typeof createAppI18n>;

  async function mountManager(locale = 'zh-Hans') {
    i18n = createAppI18n(locale);
    wrapper = mount(AddressManager, { global: { plugins: [i18n] }, attachTo: document.body });
    await flushPromises();
    return wrapper;
  }

  const saveButton = (manager: VueWrapper) => manager.find('.address-save');

  it('lists the addresses with the default marked and reports every loaded list', async () => {
    const manager = await mountManager();
    expect(manager.find('.address-count').text()).toBe('已保存 2 个地址');
    const rows = manager.findAll('.address-row');
    expect(rows.map((row) => row.find('.address-recipient').text())).toEqual(['金美善 默认', '']);
    expect(rows[0].find('.address-line').text()).toBe('吉林 延边 延吉 发展区 长白山西路 1088 号 & 3 单元');
    expect(rows[1].find('.address-phone-line').text()).toBe('0433-2512345');
    expect(rows[0].find('.address-star').attributes('disabled')).toBeDefined();
    expect(manager.emitted('changed')).toHaveLength(1);
    expect((manager.emitted('changed')![0][0] as { id: string }[]).map((address) => address.id)).toEqual(['7', '8']);
  });

  it('keeps the save button disabled until every required field holds more than blanks', async () => {
    const manager = await mountManager();
    await manager.find('.address-add-toggle').trigger('click');
    const fill = { '.address-name': '李明', '.address-phone': '13912340000', '.address-street': '海兰路 3 号' };
    await Promise.all(Object.entries(fill).map(([field, value]) => manager.find(field).setValue(value)));
    expect(saveButton(manager).attributes('disabled')).toBeUndefined();
    for (const field of Object.keys(fill)) {
      await manager.find(field).setValue('   ');
      expect(saveButton(manager).attributes('disabled'), field).toBeDefined();
      await manager.find(field).setValue(fill[field as keyof typeof fill]);
    }
    expect(saveButton(manager).attributes('disabled')).toBeUndefined();
  });

  it('writes the place in Chinese while the Korean preview follows the language, then resets the form', async () => {
    const manager = await mountManager('ko');
    await manager.find('.address-add-toggle').trigger('click');
    expect((manager.find('.region-city').element as HTMLSelectElement).value).toBe('1674');
    await manager.find('.region-district').setValue('45060');
    expect(manager.find('.address-preview').text()).toBe('지린성 연변 연길 발전구');
    await manager.find('.address-name').setValue('박지민');
    await manager.find('.address-phone').setValue('13912340000');
    await manager.find('.address-street').setValue('공원로 8');
    await manager.find('.address-form').trigger('submit');
    await flushPromises();

    expect(service.post).toHaveBeenCalledWith(
      'member_address',
      'address_add',
      expect.objectContaining({ area_id: '45060', city_id: '1674', area_info: '吉林 延边 延吉 发展区' }),
    );
    expect(manager.find('.address-form').exists()).toBe(false);
    expect(manager.find('.address-notice').text()).toBe('주소를 저장했습니다.');
    expect(manager.emitted('changed')).toHaveLength(2);

    await manager.find('.address-add-toggle').trigger('click');
    expect((manager.find('.address-name').element as HTMLInputElement).value).toBe('');
    expect((manager.find('.region-district').element as HTMLSelectElement).value).toBe('');
    // A city without districts stands for itself.
    await manager.find('.region-city').setValue('1677');
    expect(manager.find('.address-preview').text()).toBe('지린성 연변 훈춘');
    expect(manager.find('.region-district').attributes('disabled')).toBeDefined();
    expect(manager.find('.region-district option').text()).toBe('상세 지역 없음');
  });

  it('asks before deleting, does nothing when refused, and shows a failed deletion', async () => {
    const confirm = vi.fn(() => false);
    vi.stubGlobal('confirm', confirm);
    const manager = await mountManager();
    await manager.findAll('.address-delete')[1].trigger('click');
    expect(confirm).toHaveBeenCalledWith('确定删除该地址吗？');
    expect(service.post).not.toHaveBeenCalled();

    confirm.mockReturnValue(true);
    list = [HOME];
    await manager.findAll('.address-delete')[1].trigger('click');
    await flushPromises();
    expect(service.post).toHaveBeenCalledWith('member_address', 'address_del', { address_id: '8' });
    expect(manager.findAll('.address-row')).toHaveLength(1);

    service.post.mockRejectedValueOnce(new Error('API_ERROR'));
    await manager.find('.address-delete').trigger('click');
    await flushPromises();
    expect(manager.find('.address-error').text()).toBe('无法删除地址。');
    expect(manager.findAll('.address-row')).toHaveLength(1);
  });

  it('makes another address the default, ignores the star of the default, and keeps the list when that fails', async () => {
    const manager = await mountManager();
    await manager.findAll('.address-star')[0].trigger('click');
    expect(service.post).not.toHaveBeenCalled();

    list = [
      { ...OFFICE, is_default: '1' },
      { ...HOME, is_default: 0 },
    ];
    await manager.findAll('.address-star')[1].trigger('click');
    await flushPromises();
    expect(service.post).toHaveBeenCalledWith('member_address', 'address_default_set', { address_id: '8' });
    expect(manager.findAll('.address-row').map((row) => row.attributes('data-address-id'))).toEqual(['8', '7']);
    expect(manager.emitted('changed')).toHaveLength(2);

    service.post.mockRejectedValueOnce(new Error('API_ERROR'));
    await manager.findAll('.address-star')[1].trigger('click');
    await flushPromises();
    expect(manager.find('.address-error').text()).toBe('无法保存地址。');
    expect(manager.findAll('.address-row')).toHaveLength(2);
    expect(manager.emitted('changed')).toHaveLength(2);
  });

  it('hands the focus to the add button when the focused control goes with the form or the list', async () => {
    const manager = await mountManager();
    const toggle = manager.find('.address-add-toggle').element;
    await manager.find('.address-add-toggle').trigger('click');
    await manager.find('.address-name').setValue('李明');
    await manager.find('.address-phone').setValue('13912340000');
    await manager.find('.address-street').setValue('海兰路 3 号');
    (saveButton(manager).element as HTMLElement).focus();
    await manager.find('.address-form').trigger('submit');
    await flushPromises();
    expect(manager.find('.address-form').exists()).toBe(false);
    expect(document.activeElement).toBe(toggle);

    const star = manager.findAll('.address-star')[1].element as HTMLElement;
    star.focus();
    await manager.findAll('.address-star')[1].trigger('click');
    await flushPromises();
    expect(document.activeElement).toBe(toggle);
    // Focus elsewhere on the page is left where it is.
    const outside = document.createElement('input');
    document.body.append(outside);
    outside.focus();
    await manager.find('.address-add-toggle').trigger('click');
    expect(document.activeElement).toBe(outside);
    outside.remove();
  });

  it('shows its notice and errors in the language switched to after they appeared', async () => {
    const manager = await mountManager();
    await manager.find('.address-add-toggle').trigger('click');
    await manager.find('.address-name').setValue('李明');
    await manager.find('.address-phone').setValue('13912340000');
    await manager.find('.address-street').setValue('海兰路 3 号');
    await manager.find('.address-form').trigger('submit');
    await flushPromises();
    expect(manager.find('.address-notice').text()).toBe('地址已保存。');

    // The list fails from now on: the error of the reload after the switch, the notice kept.
    service.get.mockImplementation(async (controller) => {
      if (controller === 'area') throw new Error('offline');
      throw new Error('API_ERROR');
    });
    i18n.global.locale.value = 'ko';
    await flushPromises();
    expect(manager.find('.address-notice').text()).toBe('주소를 저장했습니다.');
    expect(manager.find('.address-error').text()).toBe('주소를 불러오지 못했습니다.');
    i18n.global.locale.value = 'zh-Hans';
    await flushPromises();
    expect(manager.find('.address-notice').text()).toBe('地址已保存。');
    expect(manager.find('.address-error').text()).toBe('无法加载地址。');
  });

  it('shows a failed load without reporting a list', async () => {
    service.get.mockImplementation(async (controller) => {
      if (controller === 'area') throw new Error('offline');
      throw new Error('API_ERROR');
    });
    const manager = await mountManager('ko');
    expect(manager.find('.address-error').text()).toBe('주소를 불러오지 못했습니다.');
    expect(manager.find('.empty-state').text()).toBe('저장된 주소가 없습니다.');
    expect(manager.emitted('changed')).toBeUndefined();
  });
});
