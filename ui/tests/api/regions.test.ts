import { describe, expect, it } from 'vitest';
import { regionFromRecord } from '@/api/regions';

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
