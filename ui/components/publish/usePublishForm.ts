// The publishing form's rules: restoring and saving the draft, the city and category choices,
// the photos with their previews, and the submission (uploads one after another, then the
// create call with the stored names).
import { computed, reactive, type Ref } from 'vue';
import {
  buildLocationFields,
  fetchPublishCategories,
  locationText,
  priceFromField,
  publishLifePost,
  publishUsedListing,
  UPLOAD_INVALID_RESPONSE,
  uploadPublishImage,
  type PublishCategory,
  type PublishMode,
} from '@/api/publish';
import { DEFAULT_CITY_ID, loadRegionTree, type Region } from '@/api/regions';
import { makePhotoPreview } from './photoPreview';
import { readPublishDraft, removePublishDraft, savePublishDraft, type PublishDraft } from './publishDraft';

/** The most photos one listing or post carries; further chosen files are ignored. */
export const MAX_PUBLISH_PHOTOS = 9;
export const TITLE_MAX_LENGTH = 80;
export const DESCRIPTION_MAX_LENGTH = 5000;

// The page's performance timeline gets one measure per upload and one for the create call of
// the latest submission (read by the publishing benchmark; the profiler shows them too).
export const UPLOAD_TIMING = 'tamwick:publish-upload';
export const CREATE_TIMING = 'tamwick:publish-create';

function clearPublishTimings(): void {
  performance.clearMeasures(UPLOAD_TIMING);
  performance.clearMeasures(CREATE_TIMING);
}

const browserObjectUrls = {
  create: (blob: Blob) => URL.createObjectURL(blob),
  revoke: (url: string) => URL.revokeObjectURL(url),
};

export interface PublishFormDeps {
  signedIn: Ref<boolean>;
  locale: Ref<string>;
  /** The catalog's text for a key: the community post's class name is sent in the UI language. */
  t: (key: string) => string;
  /** Object URLs for the previews; the browser's own by default. */
  objectUrls?: { create: (blob: Blob) => string; revoke: (url: string) => void };
  /** A small picture of a chosen photo for its preview; fails for one the web view cannot draw. */
  makePreview?: (file: File) => Promise<Blob>;
}

export function usePublishForm({
  signedIn,
  locale,
  t,
  objectUrls = browserObjectUrls,
  makePreview = makePhotoPreview,
}: PublishFormDeps) {
  const state = reactive({
    mode: 'used' as PublishMode,
    title: '',
    description: '',
    price: '' as string | number,
    cities: [] as Region[],
    cityId: DEFAULT_CITY_ID,
    districtId: '',
    citiesLoading: false,
    categoryLevels: [] as PublishCategory[][],
    chosenCategoryIds: [] as string[],
    categoriesLoading: false,
    /** Catalog key of the category selects' error; empty when none. */
    categoryError: '',
    photos: [] as File[],
    /** An object URL per photo, in order; empty while its preview is being made. */
    previews: [] as string[],
    submitting: false,
    /** Photos uploaded so far in the running submission. */
    uploaded: 0,
    /** Catalog key of the form's error; empty when none. */
    error: '',
  });
  // Category loads overlap only when a rebuild starts while another runs; the newest wins.
  let categoryGeneration = 0;
  // Previews are made for one choice of photos; a preview finished after its photos were
  // replaced or let go of is dropped before it gets an object URL.
  let previewGeneration = 0;

  const city = computed(() => state.cities.find((entry) => entry.id === state.cityId) ?? null);
  const district = computed(() => city.value?.districts.find((entry) => entry.id === state.districtId) ?? null);
  const location = computed(() => locationText(city.value, district.value, locale.value));

  /** The deepest chosen category still found in its level. */
  const chosenCategory = computed<PublishCategory | null>(() => {
    for (let level = state.chosenCategoryIds.length - 1; level >= 0; level -= 1) {
      const found = state.categoryLevels[level]?.find((entry) => entry.id === state.chosenCategoryIds[level]);
      if (found) return found;
    }
    return null;
  });
  const categoryComplete = computed(() => chosenCategory.value !== null && !chosenCategory.value.hasChild);
  const price = computed(() => priceFromField(state.price));

  const ready = computed(() => {
    if (!signedIn.value || state.title.trim() === '' || state.description.trim() === '') return false;
    if (city.value === null) return false;
    if (state.mode === 'community') return true;
    return price.value >= 0 && categoryComplete.value;
  });

  function currentDraft(): PublishDraft {
    return {
      type: state.mode,
      title: state.title,
      description: state.description,
      price: state.price,
      selectedRegionId: state.cityId,
      selectedDistrictId: state.districtId,
      selectedCategoryIds: [...state.chosenCategoryIds],
    };
  }

  function saveDraft(): void {
    savePublishDraft(currentDraft());
  }

  function restoreDraft(): void {
    const draft = readPublishDraft();
    if (draft === null) return;
    state.mode = draft.type;
    state.title = draft.title;
    state.description = draft.description;
    state.price = draft.price;
    state.cityId = draft.selectedRegionId;
    state.districtId = draft.selectedDistrictId;
    state.chosenCategoryIds = draft.selectedCategoryIds;
  }

  async function loadCities(): Promise<void> {
    state.citiesLoading = true;
    const cities = await loadRegionTree(locale.value);
    state.cities = cities;
    if (!cities.some((entry) => entry.id === state.cityId)) {
      state.cityId = cities.find((entry) => entry.id === DEFAULT_CITY_ID)?.id ?? cities[0]?.id ?? '';
    }
    if (!city.value?.districts.some((entry) => entry.id === state.districtId)) state.districtId = '';
    state.citiesLoading = false;
  }

  /** Loads the levels again along a path of category ids, top first. */
  async function rebuildCategories(path: readonly string[]): Promise<void> {
    const generation = ++categoryGeneration;
    state.categoriesLoading = true;
    state.categoryError = '';
    const levels: PublishCategory[][] = [];
    const chosen: string[] = [];
    try {
      levels.push(await fetchPublishCategories(null, locale.value));
      for (const id of path) {
        const found = levels[levels.length - 1].find((entry) => entry.id === id);
        if (!found) break;
        chosen.push(id);
        if (!found.hasChild) break;
        const children = await fetchPublishCategories(id, locale.value);
        if (children.length === 0) break;
        levels.push(children);
      }
    } catch {
      if (generation !== categoryGeneration) return;
      levels.length = 0;
      chosen.length = 0;
      state.categoryError = 'publish.categoryLoadFailed';
    }
    if (generation !== categoryGeneration) return;
    state.categoryLevels = levels;
    state.chosenCategoryIds = chosen;
    state.categoriesLoading = false;
  }

  /** The member picks `id` (empty for the empty option) in the select of `level`. */
  async function chooseCategory(level: number, id: string): Promise<void> {
    state.categoryError = '';
    state.categoryLevels = state.categoryLevels.slice(0, level + 1);
    state.chosenCategoryIds = state.chosenCategoryIds.slice(0, level);
    if (id === '') return;
    state.chosenCategoryIds = [...state.chosenCategoryIds, id];
    const category = state.categoryLevels[level]?.find((entry) => entry.id === id);
    if (!category?.hasChild) return;
    const generation = ++categoryGeneration;
    state.categoriesLoading = true;
    try {
      const children = await fetchPublishCategories(id, locale.value);
      if (generation !== categoryGeneration) return;
      if (children.length > 0) state.categoryLevels = [...state.categoryLevels, children];
    } catch {
      if (generation !== categoryGeneration) return;
      state.categoryError = 'publish.categoryLoadFailed';
    }
    state.categoriesLoading = false;
  }

  function chooseCity(id: string): void {
    state.cityId = id;
    state.districtId = '';
  }

  function releasePreviews(): void {
    previewGeneration += 1;
    for (const url of state.previews) if (url !== '') objectUrls.revoke(url);
    state.previews = [];
  }

  /** Makes the previews one photo after another, so the first shows soon and only one photo is
   *  decoded at a time. A photo the preview cannot be made of is shown from its own file. */
  async function makePreviews(photos: readonly File[], generation: number): Promise<void> {
    for (const [index, photo] of photos.entries()) {
      let preview: Blob = photo;
      try {
        preview = await makePreview(photo);
      } catch {
        // Left to the img element, which shows its stand-in when it cannot draw the file either.
      }
      if (generation !== previewGeneration) return;
      state.previews[index] = objectUrls.create(preview);
    }
  }

  /** Each choice replaces the photos before it; files past the ninth are ignored. */
  function choosePhotos(files: readonly File[]): void {
    releasePreviews();
    const photos = files.slice(0, MAX_PUBLISH_PHOTOS);
    state.photos = photos;
    state.previews = photos.map(() => '');
    void makePreviews(photos, previewGeneration);
  }

  function clearPhotos(): void {
    releasePreviews();
    state.photos = [];
  }

  function resetForm(): void {
    state.title = '';
    state.description = '';
    state.price = '';
    state.cityId = DEFAULT_CITY_ID;
    state.districtId = '';
    state.chosenCategoryIds = [];
    state.categoryLevels = state.categoryLevels.slice(0, 1);
    state.categoryError = '';
    clearPhotos();
  }

  /** Publishes the form; answers true when the listing or post was created. */
  async function submit(): Promise<boolean> {
    state.error = '';
    if (!signedIn.value) {
      state.error = 'publish.loginRequired';
      return false;
    }
    if (!ready.value) {
      state.error = 'publish.required';
      return false;
    }
    state.submitting = true;
    state.uploaded = 0;
    saveDraft();
    try {
      const mode = state.mode;
      const imageNames: string[] = [];
      clearPublishTimings();
      for (const photo of [...state.photos]) {
        const started = performance.now();
        imageNames.push(await uploadPublishImage(mode, photo));
        performance.measure(UPLOAD_TIMING, { start: started });
        state.uploaded = imageNames.length;
      }
      const locationFields = buildLocationFields(city.value, district.value);
      const title = state.title.trim();
      const description = state.description.trim();
      const creating = performance.now();
      if (mode === 'used') {
        const category = chosenCategory.value;
        if (category === null || category.hasChild) {
          state.error = 'publish.categoryRequired';
          return false;
        }
        await publishUsedListing({
          title,
          description,
          price: price.value,
          category,
          imageNames,
          location: locationFields,
        });
      } else {
        await publishLifePost({
          title,
          description,
          className: t('publish.community'),
          imageNames,
          location: locationFields,
        });
      }
      performance.measure(CREATE_TIMING, { start: creating });
      resetForm();
      removePublishDraft();
      return true;
    } catch (error) {
      const unnamed = error instanceof Error && error.message === UPLOAD_INVALID_RESPONSE;
      state.error = unnamed ? 'publish.uploadFailed' : 'publish.failed';
      return false;
    } finally {
      state.submitting = false;
    }
  }

  /** The dialog opens: the draft comes back, then cities and categories load side by side. */
  function open(): void {
    restoreDraft();
    void loadCities();
    void rebuildCategories(state.chosenCategoryIds);
  }

  /** The dialog closes: the form is kept as the draft; the photos are let go. */
  function close(): void {
    saveDraft();
    clearPhotos();
  }

  /** The UI language changed while the dialog is open: names follow it. */
  function relocalize(): void {
    void loadCities();
    void rebuildCategories(state.chosenCategoryIds);
  }

  return {
    state,
    city,
    district,
    location,
    chosenCategory,
    categoryComplete,
    ready,
    open,
    close,
    relocalize,
    saveDraft,
    chooseCity,
    chooseCategory,
    choosePhotos,
    releasePreviews,
    submit,
  };
}

export type PublishForm = ReturnType<typeof usePublishForm>;
