// The member's delivery addresses (controller member_address) and the record they yield.
import { apiGet, apiPostForm } from '@/api/ServiceClient';
import { asNumber, asServiceRecord, firstText, recordList, textOf } from '@/api/serviceValues';
import { textForLocale } from '@/i18n/displayText';

export interface MemberAddress {
  id: string;
  name: string;
  phone: string;
  /** The most specific place: the district, or the city when it has none. */
  areaId: string;
  cityId: string;
  /** The region path as one text. */
  areaInfo: string;
  /** Street and house. */
  address: string;
  isDefault: boolean;
}

/** The new-address form as the member fills it. */
export interface AddressForm {
  name: string;
  phone: string;
  areaId: string;
  cityId: string;
  areaInfo: string;
  address: string;
  isDefault: boolean;
}

const CONTROLLER = 'member_address';

export function emptyAddressForm(): AddressForm {
  return { name: '', phone: '', areaId: '', cityId: '', areaInfo: '', address: '', isDefault: false };
}

/** A service record as an address; null for a record without an id. */
export function addressFromRecord(record: unknown, locale: string): MemberAddress | null {
  const value = asServiceRecord(record);
  const id = textOf(value.address_id);
  if (!id) return null;
  return {
    id,
    name: textForLocale(value.true_name, locale),
    phone: firstText(value, 'mob_phone', 'tel_phone'),
    areaId: textOf(value.area_id),
    cityId: textOf(value.city_id),
    areaInfo: textForLocale(value.area_info, locale),
    address: textForLocale(value.address, locale),
    isDefault: asNumber(value.is_default) === 1,
  };
}

/** Whether the form holds everything an address needs (the phone's form is the service's to judge). */
export function isAddressFormComplete(form: AddressForm): boolean {
  return (
    form.name.trim() !== '' &&
    form.phone.trim() !== '' &&
    form.areaId !== '' &&
    form.areaInfo.trim() !== '' &&
    form.address.trim() !== ''
  );
}

export async function fetchAddresses(locale: string): Promise<MemberAddress[]> {
  const data = asServiceRecord(await apiGet(CONTROLLER, 'address_list'));
  return recordList(data.address_list)
    .map((record) => addressFromRecord(record, locale))
    .filter((address): address is MemberAddress => address !== null);
}

export async function addAddress(form: AddressForm): Promise<void> {
  await apiPostForm(CONTROLLER, 'address_add', {
    true_name: form.name.trim(),
    area_id: form.areaId,
    city_id: form.cityId || form.areaId,
    area_info: form.areaInfo,
    address: form.address.trim(),
    mob_phone: form.phone.trim(),
    tel_phone: '',
    city_text: '',
    area_text: '',
    zipcode: '',
    addx: 0,
    addy: 0,
    is_default: form.isDefault ? 'true' : 'false',
  });
}

export async function setDefaultAddress(addressId: string): Promise<void> {
  await apiPostForm(CONTROLLER, 'address_default_set', { address_id: addressId });
}

export async function deleteAddress(addressId: string): Promise<void> {
  await apiPostForm(CONTROLLER, 'address_del', { address_id: addressId });
}
