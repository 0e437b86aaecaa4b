// The region's places as the screens show them, with the Korean names of the places whose area
// records carry only the Chinese name.
import { isKoreanLocale } from '@/i18n/locales';
import { asServiceRecord, firstText, recordList, textOf } from './serviceValues';

export interface Region {
  id: string;
  parentId: string;
  /** The name in the current locale. */
  name: string;
  nameZh: string;
  nameKo: string;
  districts: Region[];
}

/** Korean names of the region's places, for area records that carry only the Chinese name. */
export const KOREAN_REGION_NAMES: Readonly<Record<string, string>> = Object.freeze({
  和龙: '화룡',
  图们: '도문',
  安图县: '안도',
  延吉: '연길',
  敦化: '돈화',
  汪清县: '왕청',
  珲春: '훈춘',
  龙井: '용정',
  北大区: '북대구',
  朝阳川: '조양천',
  大成村: '대성촌',
  发展区: '발전구',
  公园区: '공원구',
  河南区: '하남구',
  金达莱: '금달래',
  开发区: '개발구',
  天池路: '천지로',
  铁南区: '철남구',
  小河龙: '소하룡',
  小营乡: '소영향',
  延大区: '연대구',
  延东区: '연동구',
  延西区: '연서구',
  依兰镇: '의란진',
  中心区: '중심구',
  其他地区: '기타지역',
});

function koreanNameOf(nameZh: string): string {
  return Object.hasOwn(KOREAN_REGION_NAMES, nameZh) ? KOREAN_REGION_NAMES[nameZh] : nameZh;
}

export function regionFromRecord(record: unknown, locale: string): Region {
  const area = asServiceRecord(record);
  const nameZh = firstText(area, 'area_name_zh', 'area_name').trim();
  const givenKo = firstText(area, 'area_name_ko').trim();
  const nameKo = givenKo && givenKo !== nameZh ? givenKo : koreanNameOf(nameZh);
  const districtRecords = recordList(area.district_list);
  const children = districtRecords.length > 0 ? districtRecords : recordList(area.children);
  return {
    id: textOf(area.area_id),
    parentId: textOf(area.area_parent_id),
    name: isKoreanLocale(locale) ? nameKo : nameZh,
    nameZh,
    nameKo,
    districts: children.map((child) => regionFromRecord(child, locale)),
  };
}
