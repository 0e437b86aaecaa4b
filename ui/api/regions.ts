// The region's places as the screens show them, with the Korean names of the places whose area
// records carry only the Chinese name.
import { apiGet } from '@/api/ServiceClient';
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

/** The prefecture every city of the region tree belongs to. */
export const PREFECTURE_AREA_ID = '129';
/** Yanji, the city every form that asks for a place starts with. */
export const DEFAULT_CITY_ID = '1674';

const BUILT_IN_CITIES: ReadonlyArray<readonly [id: number, nameZh: string]> = [
  [1671, '和龙'],
  [1672, '图们'],
  [1673, '安图县'],
  [1674, '延吉'],
  [1675, '敦化'],
  [1676, '汪清县'],
  [1677, '珲春'],
  [1678, '龙井'],
];

const YANJI_DISTRICTS = [
  '北大区',
  '朝阳川',
  '大成村',
  '发展区',
  '公园区',
  '河南区',
  '金达莱',
  '开发区',
  '天池路',
  '铁南区',
  '小河龙',
  '小营乡',
  '延大区',
  '延东区',
  '延西区',
  '依兰镇',
  '中心区',
  '其他地区',
];
const FIRST_YANJI_DISTRICT_ID = 45057;

/** The region's cities as area records, for when the service gives none. */
function builtInCityRecords(): Record<string, unknown>[] {
  return BUILT_IN_CITIES.map(([id, nameZh]) => ({
    area_id: id,
    area_parent_id: Number(PREFECTURE_AREA_ID),
    area_name: nameZh,
    district_list:
      String(id) === DEFAULT_CITY_ID
        ? YANJI_DISTRICTS.map((name, index) => ({
            area_id: FIRST_YANJI_DISTRICT_ID + index,
            area_parent_id: id,
            area_name: name,
          }))
        : [],
  }));
}

function citiesFrom(records: unknown[], locale: string): Region[] {
  return records.map((record) => regionFromRecord(record, locale)).filter((city) => city.id !== '' && city.nameZh);
}

/** The region's cities with their districts. Never fails: without an answer, the built-in list. */
export async function loadRegionTree(locale: string): Promise<Region[]> {
  try {
    const data = asServiceRecord(await apiGet('area', 'flea_region_tree', { locale, lang: locale }));
    const cities = citiesFrom(recordList(data.area_list), locale);
    if (cities.length > 0) return cities;
  } catch {
    // The built-in list below stands in for the service's.
  }
  return citiesFrom(builtInCityRecords(), locale);
}
