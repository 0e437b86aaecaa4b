import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  fetchUsedItemDetail,
  fetchUsedItems,
  marketStatus,
  usedItemFromDetail,
  usedItemFromRecord,
  usedItemShareLink,
} from '@/api/market';
import { currentApiToken } from '@/api/ServiceClient';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

const token = () => vi.mocked(currentApiToken);

beforeEach(() => {
  service.reset();
});

describe('the list form of a listing', () => {
  it.each([
    ['paused', 'available'],
    ['completed', 'available'],
    ['', 'available'],
    [undefined, 'available'],
    ['SOLD', 'available'],
    ['reserved', 'reserved'],
    ['sold', 'sold'],
  ])('folds the trade status %j to %s', (code, status) => {
    expect(marketStatus(code)).toBe(status);
    expect(usedItemFromRecord({ items_id: 1, personal_trade_status: code }, 'zh-Hans').status).toBe(status);
  });

  it.each([
    {
      name: 'image sizes largest first, an explicit image last, repeats once',
      record: {
        items_id: 7,
        items_image_url: ' https://img/a-big.jpg ',
        image_list: [
          { _mid: 'https://img/b-mid.jpg', _small: 'https://img/b-small.jpg' },
          ' https://img/a-big.jpg',
          {},
        ],
      },
      image: 'https://img/a-big.jpg',
      images: ['https://img/b-mid.jpg', 'https://img/a-big.jpg'],
    },
    {
      name: 'the thumb when there is no image url',
      record: {
        items_id: 7,
        items_thumb: 'https://img/t.jpg',
        image_list: [{ levelB: 'https://img/lb.jpg', simg: 'x' }],
      },
      image: 'https://img/t.jpg',
      images: ['https://img/lb.jpg', 'https://img/t.jpg'],
    },
    {
      name: 'the first gallery entry when neither is given',
      record: { items_id: 7, image_list: { 3: { bimg: 'https://img/c.jpg', levelD: '' } } },
      image: 'https://img/c.jpg',
      images: ['https://img/c.jpg'],
    },
  ])('takes $name', ({ record, image, images }) => {
    const item = usedItemFromRecord(record, 'zh-Hans');
    expect(item.image).toBe(image);
    expect(item.images).toEqual(images);
  });

  it('reads prices with commas, videos of every shape, masked sellers and the first seller field', () => {
    const item = usedItemFromRecord(
      {
        items_id: 12,
        items_commonid: 5,
        items_name: '<b>冰箱</b> 냉장고',
        items_price: '1,280.60',
        personal_region_text: '延吉市',
        video_sources: [' https://v/1.mp4 ', { src: 'https://v/2.mp4' }, { video_url: 'https://v/1.mp4' }, { url: '' }],
        items_jingle: '',
        items_body: '九成新',
        nickname: '',
        member_truename: '13812345678',
        store_name: 'shop',
        member_id: 88,
        favorite_count: '1,024',
        click_count: 'many',
      },
      'zh-Hans',
    );
    expect(item).toMatchObject({
      id: '12',
      commonId: '5',
      title: '冰箱',
      price: 1280.6,
      location: '延吉市',
      videos: ['https://v/1.mp4', 'https://v/2.mp4'],
      description: '九成新',
      seller: '138****5678',
      sellerId: '88',
      favorites: 1024,
      views: 0,
      timeAgo: '',
    });
    expect(item.favorite).toBeUndefined();
    expect(usedItemFromRecord({ nickname: '138123456789' }, 'zh-Hans').seller).toBe('138123456789');
    expect(usedItemFromRecord({ nickname: '小店' }, 'zh-Hans').seller).toBe('');
    expect(usedItemFromRecord({ items_addtime: Date.now() / 1000 - 7200 }, 'zh-Hans').timeAgo).toBe('2小时前');
  });
});

describe('the detail form', () => {
  it('takes the gallery, seller, counters and videos from the answer around the item', () => {
    const item = usedItemFromDetail(
      {
        items_info: {
          items_id: 3,
          items_name: '自行车',
          items_image_url: 'https://img/main.jpg',
          items_click: '2,001',
          click_count: 5,
          nickname: '不是卖家',
          member_id: 1,
          video_sources: ['https://v/info.mp4'],
          items_body: '正文',
        },
        image_list: [{ _small: 'https://img/s.jpg' }, 'https://img/main.jpg'],
        store_info: { store_name: '老王', member_id: 42 },
        favorite_count: 6,
        video_sources: [],
      },
      'zh-Hans',
    );
    expect(item).toMatchObject({
      images: ['https://img/s.jpg', 'https://img/main.jpg'],
      image: 'https://img/s.jpg',
      seller: '老王',
      sellerId: '42',
      favorites: 6,
      views: 2001,
      videos: ['https://v/info.mp4'],
      description: '正文',
    });
    expect(usedItemFromDetail({}, 'ko')).toMatchObject({ id: '', images: [], image: '', seller: '', sellerId: '' });
  });
});

describe('fetchUsedItems', () => {
  const page = (items: unknown[], pageTotal: number) => ({ data: { items_list: items }, hasMore: false, pageTotal });

  it('asks again without the content language only when the first answer is empty with no pages', async () => {
    service.getPage.mockResolvedValueOnce(page([], 0)).mockResolvedValueOnce(page([{ items_id: 9 }], 1));
    const first = await fetchUsedItems({
      locale: 'ko',
      keyword: '  자전거 ',
      categoryId: '4',
      sort: 'price_asc',
      page: 2,
    });
    expect(first.data.map((item) => item.id)).toEqual(['9']);
    const [withLang, without] = service.getPage.mock.calls.map((call) => call[2]);
    expect(withLang).toEqual({
      curpage: 2,
      limit: 30,
      keyword: '자전거',
      gc_id: '4',
      sort: 'price_asc',
      sale_scene: 'personal_used',
      include_completed: 0,
      locale: 'ko',
      lang: 'ko',
      content_lang: 'ko',
    });
    expect(without).not.toHaveProperty('content_lang');

    service.getPage.mockReset().mockResolvedValueOnce(page([], 3));
    expect((await fetchUsedItems({ locale: 'zh-Hans' })).data).toEqual([]);
    expect(service.getPage).toHaveBeenCalledTimes(1);
    expect(service.getPage.mock.calls[0][2]).toMatchObject({ content_lang: 'zh', curpage: 1, sort: 'latest' });
  });

  it('marks favourites for a member, and leaves them unset when the check fails', async () => {
    token().mockReturnValue('tok');
    service.getPage.mockResolvedValue(page([{ items_id: 1 }, { items_id: 2 }], 1));
    service.post.mockResolvedValueOnce({ favorite_ids: [2] });
    const items = (await fetchUsedItems({ locale: 'zh-Hans' })).data;
    expect(items.map((item) => item.favorite)).toEqual([false, true]);
    expect(service.post).toHaveBeenCalledWith('member_favorites', 'favorites_check', { items_ids: '1,2' });

    service.post.mockRejectedValueOnce(new Error('API_ERROR'));
    expect((await fetchUsedItems({ locale: 'zh-Hans' })).data.map((item) => item.favorite)).toEqual([
      undefined,
      undefined,
    ]);

    service.get.mockResolvedValueOnce({ items_info: { items_id: 2 } });
    service.post.mockResolvedValueOnce({ favorite_ids: ['2'] });
    expect((await fetchUsedItemDetail('2', 'zh-Hans')).favorite).toBe(true);
    expect(service.post).toHaveBeenLastCalledWith('member_favorites', 'favorites_check', { items_ids: '2' });
  });

  it('drops listings without an id, also from the favourite check', async () => {
    token().mockReturnValue('tok');
    service.getPage.mockResolvedValue(page([{ items_id: '' }, { items_name: 'x' }, { items_id: 3 }], 1));
    service.post.mockResolvedValueOnce({ favorite_ids: [] });
    expect((await fetchUsedItems({ locale: 'zh-Hans' })).data.map((item) => item.id)).toEqual(['3']);
    expect(service.post).toHaveBeenCalledWith('member_favorites', 'favorites_check', { items_ids: '3' });
  });

  it('makes no favourite check for a guest', async () => {
    service.getPage.mockResolvedValue(page([{ items_id: 1 }], 1));
    await fetchUsedItems({ locale: 'zh-Hans' });
    expect(service.post).not.toHaveBeenCalled();
  });
});

it('builds the share link on the service origin with the id encoded', () => {
  expect(usedItemShareLink('12&x')).toMatch(/\/shop\/index\.php\?_Action=items&_Method=detail&items_id=12%26x$/);
  expect(usedItemShareLink('42')).toMatch(/&items_id=42$/);
  expect(usedItemShareLink('1')).not.toContain('/v1');
});
