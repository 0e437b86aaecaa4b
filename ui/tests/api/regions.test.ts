import { beforeEach, describe, expect, it, vi } from 'vitest';
import { loadRegionTree, regionFromRecord } from '@/api/regions';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

describe('regionFromRecord', () => {
  it.each([
    ['the table names a Chinese place in Korean', { area_id: 7, area_name_zh: '延吉' }, '연길'],
    ['a Korean name equal to the Chinese one uses the table', { area_name_zh: '龙井', area_name_ko: '龙井' }, '용정'],
    ['a given Korean name wins', { area_name: '延吉', area_name_ko: ' 연길시 ' }, '연길시'],
    ['a place missing from the table keeps its Chinese name', { area_name: '长白山' }, '长白山'],
    ['an inherited property name is no place', { area_name: 'constructor' }, 'constructor'],
  ])('%s', (_name, record, nameKo) => {
    const region = regionFromRecord(record, 'ko');
    expect(region.nameKo).toBe(nameKo);
    expect(region.name).toBe(nameKo);
  });

  it('maps ids, names by locale and nested districts', () => {
    const record = {
      area_id: 1,
      area_parent_id: 0,
      area_name: ' 延吉 ',
      district_list: { 12: { area_id: 12, area_name_zh: '河南区', area_parent_id: 1 }, x: 'not a record' },
      children: [{ area_id: 99, area_name: '不用' }],
    };
    expect(regionFromRecord(record, 'zh-Hans')).toEqual({
      id: '1',
      parentId: '0',
      name: '延吉',
      nameZh: '延吉',
      nameKo: '연길',
      districts: [{ id: '12', parentId: '1', name: '河南区', nameZh: '河南区', nameKo: '하남구', districts: [] }],
    });
    expect(regionFromRecord({ children: [{ area_name: '图们' }] }, 'ko').districts[0].name).toBe('도문');
    expect(regionFromRecord('nonsense', 'ko')).toEqual({
      id: '',
      parentId: '',
      name: '',
      nameZh: '',
      nameKo: '',
      districts: [],
    });
  });
});

describe('loadRegionTree', () => {
  beforeEach(() => service.reset());

  it('answers the service cities, dropping records without an id or a Chinese name', async () => {
    service.get.mockResolvedValueOnce({
      area_list: {
        a: { area_id: 1677, area_name: '珲春' },
        b: { area_name: '无号' },
        c: { area_id: 5, area_name_ko: '용정' },
      },
    });
    const cities = await loadRegionTree('ko');
    expect(service.get).toHaveBeenCalledWith('area', 'flea_region_tree', { locale: 'ko', lang: 'ko' });
    expect(cities.map((city) => [city.id, city.name])).toEqual([['1677', '훈춘']]);
  });

  it.each([
    ['the request fails', () => service.get.mockRejectedValueOnce(new Error('offline'))],
    ['no usable city comes back', () => service.get.mockResolvedValueOnce({ area_list: [{ area_name: '无号' }] })],
    ['the answer has no list', () => service.get.mockResolvedValueOnce(null)],
  ])('falls back to the built-in cities when %s', async (_case, answer) => {
    answer();
    const cities = await loadRegionTree('ko');
    expect(cities.map((city) => city.id)).toEqual(['1671', '1672', '1673', '1674', '1675', '1676', '1677', '1678']);
    expect(cities.every((city) => city.parentId === '129')).toBe(true);
    const yanji = cities[3];
    expect([yanji.name, yanji.districts.length]).toEqual(['연길', 18]);
    expect(yanji.districts[3]).toMatchObject({ id: '45060', parentId: '1674', nameZh: '发展区', name: '발전구' });
    expect(yanji.districts[17]).toMatchObject({ id: '45074', nameZh: '其他地区' });
    expect(cities[0].districts).toEqual([]);
  });
});
