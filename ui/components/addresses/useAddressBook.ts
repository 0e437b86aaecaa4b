// The address book's rules: the list with its one busy flag, the new-address form with its
// region choice (written in Chinese, previewed in the UI language), and the three changes, each
// followed by a fresh load of the list.
import { computed, reactive, type Ref } from 'vue';
import {
  addAddress,
  deleteAddress,
  emptyAddressForm,
  fetchAddresses,
  isAddressFormComplete,
  setDefaultAddress,
  type MemberAddress,
} from '@/api/addresses';
import { buildLocationFields, locationText } from '@/api/publish';
import { DEFAULT_CITY_ID, loadRegionTree, type Region } from '@/api/regions';

export interface AddressBookDeps {
  locale: Ref<string>;
  /** Each successfully loaded list. */
  onLoaded: (addresses: MemberAddress[]) => void;
  /** The platform's confirmation box, asked with a catalog key; true when the member agrees. */
  confirm: (key: string) => boolean;
}

export function useAddressBook({ locale, onLoaded, confirm }: AddressBookDeps) {
  const state = reactive({
    addresses: [] as MemberAddress[],
    cities: [] as Region[],
    cityId: DEFAULT_CITY_ID,
    districtId: '',
    form: emptyAddressForm(),
    formOpen: false,
    busy: false,
    /** Catalog keys of the error and the notice shown under the list; empty when none. */
    error: '',
    notice: '',
  });

  const city = computed(() => state.cities.find((entry) => entry.id === state.cityId) ?? null);
  const districts = computed(() => city.value?.districts ?? []);
  const district = computed(() => districts.value.find((entry) => entry.id === state.districtId) ?? null);
  const preview = computed(() => locationText(city.value, district.value, locale.value));
  const canSave = computed(() => !state.busy && isAddressFormComplete(state.form));

  /** Writes the chosen place into the form: ids, and the region path in Chinese. */
  function syncRegion(): void {
    state.form.cityId = city.value?.id ?? '';
    state.form.areaId = district.value?.id || city.value?.id || '';
    state.form.areaInfo = city.value ? buildLocationFields(city.value, district.value).area_info : '';
  }

  async function loadCities(): Promise<void> {
    const cities = await loadRegionTree(locale.value);
    state.cities = cities;
    if (!cities.some((entry) => entry.id === state.cityId)) {
      state.cityId = cities.some((entry) => entry.id === DEFAULT_CITY_ID) ? DEFAULT_CITY_ID : (cities[0]?.id ?? '');
    }
    if (!districts.value.some((entry) => entry.id === state.districtId)) state.districtId = '';
    syncRegion();
  }

  async function loadList(): Promise<void> {
    state.busy = true;
    state.error = '';
    try {
      const addresses = await fetchAddresses(locale.value);
      state.addresses = addresses;
      onLoaded(addresses);
    } catch {
      state.error = 'account.loadFailed';
    } finally {
      state.busy = false;
    }
  }

  /** The cities and the list, side by side: on first showing and on a change of language. */
  function loadAll(): Promise<unknown> {
    return Promise.all([loadCities(), loadList()]);
  }

  function chooseCity(id: string): void {
    state.cityId = id;
    state.districtId = '';
    syncRegion();
  }

  function chooseDistrict(id: string): void {
    state.districtId = id;
    syncRegion();
  }

  function toggleForm(): void {
    state.formOpen = !state.formOpen;
  }

  async function save(): Promise<void> {
    if (!canSave.value) return;
    state.busy = true;
    state.error = '';
    try {
      await addAddress(state.form);
    } catch {
      state.error = 'account.saveFailed';
      state.busy = false;
      return;
    }
    state.form = emptyAddressForm();
    state.cityId = DEFAULT_CITY_ID;
    state.districtId = '';
    syncRegion();
    state.formOpen = false;
    state.notice = 'account.addressSaved';
    await loadList();
  }

  async function makeDefault(address: MemberAddress): Promise<void> {
    if (state.busy || address.isDefault) return;
    state.busy = true;
    try {
      await setDefaultAddress(address.id);
    } catch {
      state.error = 'account.saveFailed';
      state.busy = false;
      return;
    }
    await loadList();
  }

  async function remove(address: MemberAddress): Promise<void> {
    if (state.busy) return;
    if (!confirm('account.deleteConfirm')) return;
    state.busy = true;
    try {
      await deleteAddress(address.id);
    } catch {
      state.error = 'account.deleteFailed';
      state.busy = false;
      return;
    }
    await loadList();
  }

  return {
    state,
    districts,
    preview,
    canSave,
    loadAll,
    chooseCity,
    chooseDistrict,
    toggleForm,
    save,
    makeDefault,
    remove,
  };
}
