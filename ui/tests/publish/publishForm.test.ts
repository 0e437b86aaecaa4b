import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ref } from 'vue';
import { buildLocationFields, categoryNameForLocale, publishCategoryFromRecord } from '@/api/publish';
import { loadRegionTree } from '@/api/regions';
import { PUBLISH_DRAFT_STORAGE_KEY } from '@/constants/storageKeys';
import { parsePublishDraft } from '@/components/publish/publishDraft';
import { makePhotoPreview, PREVIEW_WIDTH } from '@/components/publish/photoPreview';
import { CREATE_TIMING, UPLOAD_TIMING, usePublishForm, type PublishForm } from '@/components/publish/usePublishForm';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

const TOP = {
  category_list: { 1: { gc_id: 1, gc_name: '数码|디지털', have_child: '1' }, 2: { gc_id: 2, gc_name: '其他' } },
};
const PHONES = { category_list: [{ gc_id: 11, gc_parent_id: 1, gc_name_raw: '手机|휴대폰', have_child: 0 }] };

/** Answers the category tree by parent; the region tree fails, so the built-in cities are used. */
function serveTree(): void {
  service.get.mockImplementation(async (controller, _method, query) => {
    if (controller === 'area') throw new Error('offline');
    if (!query?.parent_id) return TOP;
    if (query.parent_id === '1') return PHONES;
    return { category_list: [] };
  });
}

function photo(name: string): File {
  return new File([new Uint8Array([1, 2, 3])], name, { type: 'image/jpeg' });
}

/** A preview named after its photo ("small-a.jpg"), as the fake object URLs show them. */
const smallPreview = async (file: File): Promise<Blob> => new File([new Uint8Array([9])], `small-${file.name}`);

function makeForm(signedIn = true, locale = 'zh-Hans', makePreview = vi.fn(smallPreview)) {
  const urls = { create: vi.fn((blob: Blob) => `blob:${(blob as File).name}`), revoke: vi.fn() };
  const form = usePublishForm({
    signedIn: ref(signedIn),
    locale: ref(locale),
    t: (key) => key,
    objectUrls: urls,
    makePreview,
  });
  return { form, urls, makePreview };
}

/** Waits until every chosen photo has its preview URL. */
async function previewsMade(form: ReturnType<typeof makeForm>['form']): Promise<void> {
  await vi.waitFor(() => expect(form.state.previews.every((url) => url !== '')).toBe(true));
}

/** Opens the form and waits until cities and categories are in. */
async function opened(form: ReturnType<typeof makeForm>['form']): Promise<void> {
  form.open();
  await vi.waitFor(() => expect(form.state.cities.length > 0 && !form.state.categoriesLoading).toBe(true));
}

async function fillUsedListing(form: ReturnType<typeof makeForm>['form']): Promise<void> {
  await opened(form);
  form.state.title = '  旧手机 ';
  form.state.description = ' 九成新 ';
  form.state.price = 12.5;
  await form.chooseCategory(0, '1');
  await form.chooseCategory(1, '11');
}

beforeEach(() => {
  service.reset();
  localStorage.clear();
});

describe('the draft', () => {
  it.each([
    ['nothing stored', null, { type: 'used', title: '', price: '', selectedRegionId: '1674', selectedCategoryIds: [] }],
    [
      'a whole draft',
      '{"type":"community","title":" a ","description":"b","price":12.5,"selectedRegionId":"1677","selectedDistrictId":"","selectedCategoryIds":["1",""," ",3]}',
      {
        type: 'community',
        title: ' a ',
        price: '12.5',
        selectedRegionId: '1677',
        selectedCategoryIds: ['1', ' ', '3'],
      },
    ],
    [
      'malformed fields',
      '{"type":"shop","title":{"x":1},"price":null,"selectedRegionId":7,"selectedCategoryIds":"1,2"}',
      { type: 'used', title: '', price: '', selectedRegionId: '7', selectedCategoryIds: [] },
    ],
  ])('reads %s', (_case, stored, expected) => {
    expect(parsePublishDraft(stored)).toMatchObject(expected);
  });

  it.each(['{not json', '[1,2]', '"text"'])('is dropped when it cannot be read: %s', async (stored) => {
    localStorage.setItem(PUBLISH_DRAFT_STORAGE_KEY, stored);
    serveTree();
    const { form } = makeForm();
    form.state.title = 'kept';
    await opened(form);
    expect(localStorage.getItem(PUBLISH_DRAFT_STORAGE_KEY)).toBeNull();
    expect(form.state.title).toBe('kept');
  });

  it('comes back on the next opening after a close, without the photos', async () => {
    serveTree();
    const { form, urls } = makeForm();
    await fillUsedListing(form);
    form.chooseCity('1674');
    form.state.districtId = '45060';
    form.choosePhotos([photo('a.jpg')]);
    await previewsMade(form);
    form.close();
    expect(urls.revoke).toHaveBeenCalledWith('blob:small-a.jpg');

    const { form: again } = makeForm();
    await opened(again);
    expect(again.state).toMatchObject({
      mode: 'used',
      title: '  旧手机 ',
      description: ' 九成新 ',
      price: '12.5',
      cityId: '1674',
      districtId: '45060',
      chosenCategoryIds: ['1', '11'],
      photos: [],
    });
    expect(again.state.categoryLevels.map((level) => level.length)).toEqual([2, 1]);
    expect(again.categoryComplete.value).toBe(true);
  });
});

describe('categories and places', () => {
  it.each([
    ['数码|디지털', 'ko', '디지털'],
    ['数码|디지털', 'zh-Hans', '数码'],
    [' |디지털| ', 'zh-Hans', '디지털'],
    ['数码', 'ko', '数码'],
    [' | ', 'ko', ''],
  ])('names %j in %s as %j', (raw, locale, name) => {
    expect(categoryNameForLocale(raw, locale)).toBe(name);
  });

  it('reads have_child as a number', () => {
    expect(publishCategoryFromRecord({ gc_id: 5, have_child: '1' }, 'ko').hasChild).toBe(true);
    expect(publishCategoryFromRecord({ gc_id: 5, have_child: true }, 'ko').hasChild).toBe(true);
    expect(publishCategoryFromRecord({ gc_id: 5, have_child: '2' }, 'ko').hasChild).toBe(false);
  });

  it('writes the place in Chinese for the service and in the UI language for the preview', async () => {
    service.get.mockRejectedValue(new Error('offline'));
    const cities = await loadRegionTree('ko');
    const yanji = cities.find((city) => city.id === '1674') ?? null;
    const district = yanji?.districts.find((entry) => entry.id === '45060') ?? null;
    expect(buildLocationFields(yanji, district)).toEqual({
      area_id: 45060,
      province_id: 7,
      city_id: 1674,
      province: '吉林',
      city: '延边',
      area: '延吉',
      township: '发展区',
      area_info: '吉林 延边 延吉 发展区',
      address: '吉林 延边 延吉 发展区',
      fullAddress: '吉林 延边 延吉 发展区',
    });
    expect(buildLocationFields(null, null)).toMatchObject({ area_id: 0, city_id: 129, area_info: '吉林 延边' });

    serveTree();
    const { form } = makeForm(true, 'ko');
    await opened(form);
    form.state.districtId = '45060';
    expect(form.location.value).toBe('지린성 연변 연길 발전구');
    form.chooseCity('1671');
    expect([form.state.districtId, form.location.value]).toEqual(['', '지린성 연변 화룡']);
  });

  it('drops deeper levels when a higher one changes, and a childless parent cannot complete', async () => {
    serveTree();
    const { form } = makeForm();
    await fillUsedListing(form);
    await form.chooseCategory(0, '2');
    expect([form.state.categoryLevels.length, form.state.chosenCategoryIds]).toEqual([1, ['2']]);
    expect(form.categoryComplete.value).toBe(true);

    // A parent whose child level comes back empty stays the chosen category, and it has children.
    form.state.categoryLevels[0][1].hasChild = true;
    await form.chooseCategory(0, '2');
    expect(form.state.categoryLevels.length).toBe(1);
    expect(form.ready.value).toBe(false);
  });

  it('shows the load failure under the selects and keeps no levels after a failed rebuild', async () => {
    service.get.mockRejectedValue(new Error('offline'));
    const { form } = makeForm();
    await opened(form);
    expect(form.state.categoryLevels).toEqual([]);
    expect(form.state.categoryError).toBe('publish.categoryLoadFailed');
  });
});

describe('photos', () => {
  it('keeps the first nine of a choice and makes their previews one after another, from the file when it cannot shrink it', async () => {
    const makePreview = vi.fn(async (file: File) => {
      if (file.name === '2.heic') throw new Error('cannot decode');
      return smallPreview(file);
    });
    const { form, urls } = makeForm(true, 'zh-Hans', makePreview);
    const names = Array.from({ length: 12 }, (_, i) => (i === 2 ? '2.heic' : `${i}.jpg`));
    form.choosePhotos(names.map(photo));
    expect(form.state.photos.map((file) => file.name)).toEqual(names.slice(0, 9));
    // Empty cells until made; the first is under way alone.
    expect(form.state.previews).toEqual(Array(9).fill(''));
    expect(makePreview).toHaveBeenCalledTimes(1);

    await previewsMade(form);
    expect(form.state.previews).toEqual(
      names.slice(0, 9).map((name) => (name === '2.heic' ? 'blob:2.heic' : `blob:small-${name}`)),
    );
    expect(makePreview.mock.calls.map(([file]) => file.name)).toEqual(names.slice(0, 9));
    expect(urls.create).toHaveBeenCalledTimes(9);
  });

  it.each([
    ['replaced by a new choice', (form: PublishForm) => form.choosePhotos([photo('new.png')]), ['']],
    ['let go of when the dialog closes', (form: PublishForm) => form.close(), []],
    ['let go of when the dialog goes', (form: PublishForm) => form.releasePreviews(), []],
  ])('revokes every preview URL when the photos are %s', async (_case, act, previewsAfter) => {
    const { form, urls } = makeForm();
    form.choosePhotos([photo('a.jpg'), photo('b.jpg'), photo('c.jpg')]);
    await previewsMade(form);
    act(form);
    expect(urls.revoke.mock.calls.map(([url]) => url)).toEqual([
      'blob:small-a.jpg',
      'blob:small-b.jpg',
      'blob:small-c.jpg',
    ]);
    expect(form.state.previews).toEqual(previewsAfter);
  });

  it('revokes the previews once a publish has succeeded', async () => {
    serveTree();
    const { form, urls } = makeForm();
    await fillUsedListing(form);
    form.choosePhotos([photo('a.jpg'), photo('b.jpg')]);
    await previewsMade(form);
    service.upload.mockResolvedValue({ image_name: 'img' });
    service.postJson.mockResolvedValueOnce(null);
    expect(await form.submit()).toBe(true);
    expect(urls.revoke.mock.calls.map(([url]) => url)).toEqual(['blob:small-a.jpg', 'blob:small-b.jpg']);
    expect([form.state.photos, form.state.previews]).toEqual([[], []]);
  });

  it.each([
    ['a new choice', (form: PublishForm) => form.choosePhotos([photo('new.jpg')]), ['blob:small-new.jpg']],
    ['a close', (form: PublishForm) => form.close(), []],
  ])('gives no URL to a preview finished after %s, and makes no more of the old photos', async (_case, act, shown) => {
    const pending: Array<() => void> = [];
    const makePreview = vi.fn(
      (file: File) =>
        new Promise<Blob>((resolve) => {
          if (file.name.startsWith('old')) pending.push(() => resolve(smallPreview(file)));
          else resolve(smallPreview(file));
        }),
    );
    const { form, urls } = makeForm(true, 'zh-Hans', makePreview);
    form.choosePhotos([photo('old-a.jpg'), photo('old-b.jpg')]);
    act(form);
    pending.forEach((finish) => finish());
    await vi.waitFor(() => expect(form.state.previews).toEqual(shown));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(urls.create.mock.calls.map(([blob]) => (blob as File).name)).toEqual(shown.map((url) => url.slice(5)));
    expect(makePreview.mock.calls.map(([file]) => file.name)).not.toContain('old-b.jpg');
    expect(urls.revoke).not.toHaveBeenCalled();
  });
});

describe('a photo preview', () => {
  // The photo is decoded by a detached image of its object URL, then scaled to a bitmap.
  function stubDecoding(decoded: boolean) {
    const urls = {
      create: vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:photo'),
      revoke: vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined),
    };
    const decodedSources: string[] = [];
    const imageDecode = vi.spyOn(HTMLImageElement.prototype, 'decode').mockImplementation(function (
      this: HTMLImageElement,
    ) {
      decodedSources.push(this.getAttribute('src') ?? '');
      return decoded ? Promise.resolve() : Promise.reject(new Error('EncodingError'));
    });
    return {
      urls,
      decodedSources,
      restore: () => [urls.create, urls.revoke, imageDecode].forEach((spy) => spy.mockRestore()),
    };
  }

  it.each([
    ['a JPEG', 'image/jpeg', new Blob(['small']), 'image/jpeg', 'small'],
    ['a PNG, which may be transparent', 'image/png', new Blob(['small']), 'image/png', 'small'],
    ['a picture the canvas cannot encode', 'image/jpeg', null, 'image/jpeg', 'photo preview not encoded'],
  ])(
    'of %s is decoded once, scaled to its width, drawn, encoded, and its bitmap and URL let go',
    async (_case, type, encoded, asked, outcome) => {
      const decoding = stubDecoding(true);
      const bitmap = { width: PREVIEW_WIDTH, height: 427, close: vi.fn() };
      // The image's source as it was scaled; it is let go of afterwards.
      const scaledFrom: Array<string | null> = [];
      const scale = vi.fn(async (source: ImageBitmapSource, _options: ImageBitmapOptions) => {
        scaledFrom.push((source as HTMLImageElement).getAttribute('src'));
        return bitmap;
      });
      vi.stubGlobal('createImageBitmap', scale);
      const drawImage = vi.fn();
      const getContext = vi
        .spyOn(HTMLCanvasElement.prototype, 'getContext')
        .mockReturnValue({ drawImage } as unknown as CanvasRenderingContext2D);
      const toBlob = vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation(function (
        this: HTMLCanvasElement,
        done: BlobCallback,
      ) {
        done(encoded);
      });
      try {
        const photo = new File([new Uint8Array(8)], 'p', { type });
        const made = makePhotoPreview(photo);
        if (encoded) expect(await (await made).text()).toBe(outcome);
        else await expect(made).rejects.toThrow(outcome);
        expect(decoding.urls.create).toHaveBeenCalledWith(photo);
        expect(decoding.decodedSources).toEqual(['blob:photo']);
        expect(decoding.urls.revoke).toHaveBeenCalledWith('blob:photo');
        expect(scale).toHaveBeenCalledTimes(1);
        const [source, options] = scale.mock.calls[0];
        expect(scaledFrom).toEqual(['blob:photo']);
        expect((source as HTMLImageElement).hasAttribute('src')).toBe(false);
        expect(options).toEqual(
          expect.objectContaining({ resizeWidth: PREVIEW_WIDTH, imageOrientation: 'from-image' }),
        );
        expect(options).not.toHaveProperty('resizeHeight');
        expect(drawImage).toHaveBeenCalledWith(bitmap, 0, 0);
        const canvas = toBlob.mock.contexts[0] as HTMLCanvasElement;
        expect([canvas.width, canvas.height, toBlob.mock.calls[0][1]]).toEqual([PREVIEW_WIDTH, 427, asked]);
        expect(bitmap.close).toHaveBeenCalledTimes(1);
      } finally {
        vi.unstubAllGlobals();
        decoding.restore();
        getContext.mockRestore();
        toBlob.mockRestore();
      }
    },
  );

  it('of a photo the web view cannot decode fails, with its URL let go and no bitmap made', async () => {
    const decoding = stubDecoding(false);
    const scale = vi.fn();
    vi.stubGlobal('createImageBitmap', scale);
    try {
      await expect(makePhotoPreview(new File([new Uint8Array(8)], 'p.heic', { type: 'image/heic' }))).rejects.toThrow(
        'EncodingError',
      );
      expect(decoding.urls.revoke).toHaveBeenCalledWith('blob:photo');
      expect(scale).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
      decoding.restore();
    }
  });
});

describe('submitting', () => {
  it('uploads the photos in order, then publishes the listing with their names, and clears the form', async () => {
    serveTree();
    const { form } = makeForm();
    await fillUsedListing(form);
    form.choosePhotos([photo('a.jpg'), photo('b.png')]);
    service.upload.mockResolvedValueOnce({ image_name: 'img-a' }).mockResolvedValueOnce({ path: 'img-b' });
    service.postJson.mockResolvedValueOnce(null);

    expect(await form.submit()).toBe(true);
    expect(service.upload.mock.calls.map((call) => [call[0], call[1], (call[2] as File).name])).toEqual([
      ['member_personal_store', 'image_upload', 'a.jpg'],
      ['member_personal_store', 'image_upload', 'b.png'],
    ]);
    expect(service.postJson).toHaveBeenCalledWith(
      'member_personal_store',
      'publish_items',
      expect.objectContaining({
        title: '旧手机',
        body: '九成新',
        price: '12.5',
        market_price: '12.5',
        cate_id: 11,
        cate_name: '手机',
        area_id: 1674,
        is_free: 0,
        trade_type: 'sale',
        image_names: ['img-a', 'img-b'],
        items_video: '',
      }),
    );
    expect(form.state).toMatchObject({ title: '', price: '', chosenCategoryIds: [], photos: [], error: '' });
    expect(form.state.categoryLevels.length).toBe(1);
    expect(localStorage.getItem(PUBLISH_DRAFT_STORAGE_KEY)).toBeNull();
    // The timeline holds this submission's measures only (the publishing bench reads them).
    const measures = (name: string) => performance.getEntriesByName(name, 'measure').length;
    expect([measures(UPLOAD_TIMING), measures(CREATE_TIMING)]).toEqual([2, 1]);
  });

  it('publishes an empty price as a free listing and refuses a negative one', async () => {
    serveTree();
    const { form } = makeForm();
    await fillUsedListing(form);
    form.state.price = -1;
    expect(form.ready.value).toBe(false);
    form.state.price = '';
    service.postJson.mockResolvedValueOnce(null);
    expect(await form.submit()).toBe(true);
    expect(service.postJson.mock.calls[0][2]).toMatchObject({
      price: '0',
      market_price: '0',
      is_free: 1,
      trade_type: 'free',
    });
  });

  it.each([
    [
      'an upload answer without a name',
      () => service.upload.mockResolvedValueOnce({ image_name: '' }),
      'publish.uploadFailed',
    ],
    ['a failed upload request', () => service.upload.mockRejectedValueOnce(new Error('timeout')), 'publish.failed'],
  ])('stops at %s and keeps the form and the draft', async (_case, failFirst, message) => {
    serveTree();
    const { form } = makeForm();
    await fillUsedListing(form);
    form.choosePhotos([photo('a.jpg'), photo('b.jpg')]);
    failFirst();

    expect(await form.submit()).toBe(false);
    expect(service.upload).toHaveBeenCalledTimes(1);
    expect(service.postJson).not.toHaveBeenCalled();
    expect([form.state.error, form.state.submitting, form.state.title]).toEqual([message, false, '  旧手机 ']);
    expect(parsePublishDraft(localStorage.getItem(PUBLISH_DRAFT_STORAGE_KEY))?.title).toBe('  旧手机 ');
  });

  it('keeps the form when the publish call fails', async () => {
    serveTree();
    const { form } = makeForm();
    await fillUsedListing(form);
    service.postJson.mockRejectedValueOnce(new Error('down'));
    expect(await form.submit()).toBe(false);
    expect([form.state.error, form.state.chosenCategoryIds]).toEqual(['publish.failed', ['1', '11']]);
  });

  it('publishes a community post without category or price, to the community methods', async () => {
    serveTree();
    const { form } = makeForm(true, 'ko');
    await opened(form);
    form.state.mode = 'community';
    form.state.title = '길고양이';
    form.state.description = '찾아요';
    form.state.price = -5;
    form.choosePhotos([photo('cat.heic')]);
    service.upload.mockResolvedValueOnce({ file_id: 'f1' });
    service.postJson.mockResolvedValueOnce(null);
    expect(form.ready.value).toBe(true);

    expect(await form.submit()).toBe(true);
    expect(service.upload.mock.calls[0].slice(0, 2)).toEqual(['member_neighborhood_hub', 'life_image_upload']);
    expect(service.postJson).toHaveBeenCalledWith(
      'member_neighborhood_hub',
      'publish_life',
      expect.objectContaining({
        title: '길고양이',
        body: '찾아요',
        location: '吉林 延边 延吉',
        class_id: 22,
        class_name: 'publish.community',
        image_paths: ['f1'],
        latitude: 0,
        longitude: 0,
      }),
    );
  });

  it('asks for sign-in or the missing fields before sending anything', async () => {
    serveTree();
    const signedOut = makeForm(false).form;
    await opened(signedOut);
    expect(await signedOut.submit()).toBe(false);
    expect(signedOut.state.error).toBe('publish.loginRequired');

    const { form } = makeForm();
    await opened(form);
    form.state.title = '   ';
    expect(await form.submit()).toBe(false);
    expect(form.state.error).toBe('publish.required');
    expect(service.upload).not.toHaveBeenCalled();
  });
});
