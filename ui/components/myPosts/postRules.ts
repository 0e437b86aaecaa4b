// The rules of the posts screen that need no state: how long until a bump is allowed, where the
// edit form's place starts, and what the edit form saves.
import { buildLocationFields, locationText, priceFromField } from '@/api/publish';
import { DEFAULT_CITY_ID, type Region } from '@/api/regions';
import type { ManagedPost, ManagedPostEdit } from '@/api/myPosts';

/** A catalog key with its values; what the screen keeps for a text it shows. */
export interface CatalogText {
  key: string;
  /** Values of the text; a value that is itself a catalog text is translated first. */
  params?: Record<string, string | number | CatalogText>;
}

/** The catalog text in the current language. */
export function translateText(t: (key: string, params?: Record<string, unknown>) => string, text: CatalogText): string {
  const params: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(text.params ?? {})) {
    params[name] = typeof value === 'object' ? translateText(t, value) : value;
  }
  return t(text.key, params);
}

/** The wait before the entry may be bumped again, as a catalog text; null when it may be now. */
export function bumpWaitText(post: Pick<ManagedPost, 'nextBumpTime'>, nowSeconds: number): CatalogText | null {
  const rest = post.nextBumpTime - Math.floor(nowSeconds);
  if (rest <= 0) return null;
  const minutes = Math.max(1, Math.ceil(rest / 60));
  if (minutes < 60) return { key: 'posts.minutes', params: { count: minutes } };
  const hours = Math.floor(minutes / 60);
  const remainder = minutes % 60;
  return remainder === 0
    ? { key: 'posts.hours', params: { count: hours } }
    : { key: 'posts.hoursMinutes', params: { hours, minutes: remainder } };
}

function namedIn(place: Region, text: string): boolean {
  return [place.nameZh, place.nameKo].some((name) => name !== '' && text.includes(name));
}

/** The city and district the form starts with for an entry's place text. */
export function preselectPlace(cities: Region[], regionText: string): { cityId: string; districtId: string } {
  const city =
    cities.find((candidate) => namedIn(candidate, regionText)) ??
    cities.find((candidate) => candidate.id === DEFAULT_CITY_ID) ??
    cities[0];
  if (!city) return { cityId: '', districtId: '' };
  const district = city.districts.find((candidate) => namedIn(candidate, regionText));
  return { cityId: city.id, districtId: district?.id ?? '' };
}

export interface EditForm {
  title: string;
  body: string;
  price: string | number;
  cityId: string;
  districtId: string;
}

/** A price the form may save: a finite number, not below 0 (empty reads 0), as publishing asks. */
export function editPrice(value: string | number): number | null {
  const price = priceFromField(value);
  return Number.isFinite(price) && price >= 0 ? price : null;
}

/** What saving sends; null when the title, body or city is missing or the price is refused. */
export function editPayload(form: EditForm, cities: Region[], locale: string): ManagedPostEdit | null {
  const title = form.title.trim();
  const body = form.body.trim();
  const city = cities.find((candidate) => candidate.id === form.cityId) ?? null;
  const price = editPrice(form.price);
  if (title === '' || body === '' || !city || price === null) return null;
  const district = city.districts.find((candidate) => candidate.id === form.districtId) ?? null;
  const { township: _township, fullAddress: _fullAddress, ...fields } = buildLocationFields(city, district);
  return {
    title,
    body,
    price,
    location: locationText(city, district, locale),
    place: { ...fields, addressinfo: fields.address },
  };
}
