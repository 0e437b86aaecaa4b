import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  favoriteProductFromRecord,
  fetchFavorites,
  fetchMemberSummary,
  likedPostFromRecord,
  memberSummaryFromAnswer,
  removeFavorite,
  type FavoriteEntry,
} from '@/api/profile';
import { V1ApiError } from '@/api/ServiceClient';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => {
  service.reset();
});

const ZERO = {
  balance: 0,
  points: 0,
  vouchers: 0,
  favorites: 0,
  friends: 0,
  pendingPayment: 0,
  pendingShipment: 0,
  pendingReceipt: 0,
  pendingReview: 0,
};

describe('the member summary', () => {
  it.each([
    {
      name: 'the main fields, numbers as text with thousands commas',
      info: {
        available_predeposit: '1,234.5',
        predeposit: '9',
        member_points: '2,000',
        voucher: '3',
        favorites_all: 12,
        friend_count: '1,024',
        order_nopay_count: '1',
        order_noship_count: 2,
        order_noreceipt_count: '3',
        order_noeval_count: '4',
      },
      expected: {
        balance: 1234.5,
        points: 2000,
        vouchers: 3,
        favorites: 12,
        friends: 1024,
        pendingPayment: 1,
        pendingShipment: 2,
        pendingReceipt: 3,
        pendingReview: 4,
      },
    },
    {
      name: 'the alternatives where the main fields are empty, null, false or 0',
      info: {
        available_predeposit: '',
        predeposit: '12,345.60',
        member_points: null,
        point: 30,
        voucher: 0,
        voucher_count: '5',
        favorites_all: false,
        favorites_goods: '7',
        friends_count: '8',
        order_nosend_count: '6',
      },
      expected: { ...ZERO, balance: 12345.6, points: 30, vouchers: 5, favorites: 7, friends: 8, pendingShipment: 6 },
    },
    { name: 'unreadable numbers as 0', info: { point: 'many', predeposit: '¥5' }, expected: ZERO },
  ])('reads $name', ({ info, expected }) => {
    expect(memberSummaryFromAnswer({ member_info: info })).toEqual(expected);
  });

  it.each([undefined, null, {}, { member_info: null }, { member_info: [] }])('reads %j as all zeros', (answer) => {
    expect(memberSummaryFromAnswer(answer)).toEqual(ZERO);
  });

  it('asks member_index/index for the lite summary', async () => {
    service.get.mockResolvedValue({ member_info: { point: '1,050' } });
    expect((await fetchMemberSummary()).points).toBe(1050);
    expect(service.get).toHaveBeenCalledWith('member_index', 'index', { lite: 1 });
  });
});

describe('a favourite product', () => {
  it.each([
    {
      name: 'a second-hand listing with the main fields',
      record: {
        items_id: 12,
        fav_id: 99,
        favorite_scope: 'used',
        items_name: '<b>婴儿车</b> 유모차',
        store_name: '',
        personal_region_text: '延吉市 · 河南街道',
        items_image_url: 'https://img/12.jpg',
        items_image: 'https://img/other.jpg',
        items_price_raw: '1,280.50',
        items_price: '9',
        fav_time_text: '2026-12-01',
      },
      zh: { title: '婴儿车', subtitle: '延吉市 · 河南街道' },
      entry: {
        id: 'product-12',
        targetId: '12',
        targetType: 'used',
        kind: 'product',
        image: 'https://img/12.jpg',
        price: 1280.5,
        date: '2026-12-01',
      },
    },
    {
      name: 'a mall product with the alternatives',
      record: {
        fav_id: '12',
        favorite_scope: 'goods',
        items_name: '辛拉面',
        gc_name: '方便食品',
        items_image: 'https://img/p12.jpg',
        items_price: '2,000',
      },
      zh: { title: '辛拉面', subtitle: '方便食品' },
      entry: {
        id: 'product-12',
        targetId: '12',
        targetType: 'product',
        kind: 'product',
        image: 'https://img/p12.jpg',
        price: 2000,
        date: '',
      },
    },
  ])('maps $name', ({ record, zh, entry }) => {
    expect(favoriteProductFromRecord(record, 'zh-Hans')).toEqual({ ...entry, ...zh });
  });

  it('keeps the Korean title only in the Korean UI', () => {
    const record = { items_id: 1, items_name: '유모차', store_name: '김씨네' };
    expect(favoriteProductFromRecord(record, 'zh-Hans')).toMatchObject({ title: '', subtitle: '' });
    expect(favoriteProductFromRecord(record, 'ko')).toMatchObject({ title: '유모차', subtitle: '김씨네' });
  });
});

describe('a liked post', () => {
  it.each([
    {
      name: 'the type under target_type, the id under target_id',
      record: { target_type: 'life', target_id: '3', id: 9, title: '找猫', place: '河南街', cover: 'c.jpg' },
      expected: { id: 'community-life-3', targetType: 'life', targetId: '3', title: '找猫', subtitle: '河南街' },
      image: 'c.jpg',
    },
    {
      name: 'the type under source_type, the id under post_id, the first image record',
      record: { source_type: 'life', post_id: 4, name: '二手', member_name: '小张', images: [{ url: 'i.jpg' }] },
      expected: { id: 'community-life-4', targetType: 'life', targetId: '4', title: '二手', subtitle: '小张' },
      image: 'i.jpg',
    },
    {
      name: 'only an identity and an id',
      record: { identity: 'local_life', id: 7 },
      expected: { id: 'community-local_life-7', targetType: 'local_life', targetId: '7', title: '', subtitle: '' },
      image: '',
    },
    {
      name: 'no type at all',
      record: { target_id: 8, title: 'x', cover_url: 'u.jpg', category_name: '生活' },
      expected: { id: 'community-post-8', targetType: 'post', targetId: '8', title: 'x', subtitle: '生活' },
      image: 'u.jpg',
    },
  ])('reads $name', ({ record, expected, image }) => {
    expect(likedPostFromRecord(record, 'zh-Hans')).toMatchObject({ ...expected, image, kind: 'community', price: 0 });
  });

  it('takes the first of the two dates', () => {
    expect(likedPostFromRecord({ id: 1, updated_at_text: 'b' }, 'ko').date).toBe('b');
    expect(likedPostFromRecord({ id: 1, favorite_time_text: 'a', updated_at_text: 'b' }, 'ko').date).toBe('a');
  });
});

describe('fetchFavorites', () => {
  function answer(products: unknown[], productsMore: boolean, liked: unknown, likedMore: boolean) {
    service.getPage.mockImplementation(async (_controller: string, method: string) =>
      method === 'favorites_list'
        ? { data: { favorites_list: products }, hasMore: productsMore, pageTotal: 1 }
        : { data: { lists: liked }, hasMore: likedMore, pageTotal: 1 },
    );
  }

  it('asks both lists for the page and keeps a listing and a product that share an id', async () => {
    answer(
      [
        { items_id: 12, favorite_scope: 'used', items_name: '婴儿车' },
        { fav_id: '12', items_name: '辛拉面' },
        { items_name: '没有编号' },
        { items_id: '12', favorite_scope: 'used', items_name: '重复' },
      ],
      false,
      // Liked posts may come keyed by id.
      { a: { identity: 'local_life', id: 12 }, b: { title: '没有编号' } },
      false,
    );
    const page = await fetchFavorites('zh-Hans', 3);

    expect(service.getPage).toHaveBeenCalledTimes(2);
    expect(service.getPage).toHaveBeenCalledWith('member_favorites', 'favorites_list', {
      curpage: 3,
      page: 3,
      limit: 20,
      scope: 'all',
    });
    expect(service.getPage).toHaveBeenCalledWith('member_neighborhood_hub', 'liked_list', {
      curpage: 3,
      page: 3,
      limit: 20,
    });
    expect(page.entries.map((entry) => [entry.id, entry.targetType, entry.targetId, entry.title])).toEqual([
      ['product-12', 'used', '12', '婴儿车'],
      ['product-12', 'product', '12', '辛拉面'],
      ['community-local_life-12', 'local_life', '12', ''],
    ]);
    expect(page.hasMore).toBe(false);
  });

  it.each([
    [true, false],
    [false, true],
    [true, true],
  ])('has more when the products have more (%s) or the posts (%s)', async (productsMore, likedMore) => {
    answer([], productsMore, [], likedMore);
    expect((await fetchFavorites('ko')).hasMore).toBe(true);
  });

  it('sends both requests before either answers, and fails when either fails', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    service.getPage.mockImplementation(async (_controller: string, method: string) => {
      if (method === 'favorites_list') {
        await held;
        return { data: { favorites_list: [] }, hasMore: false, pageTotal: 1 };
      }
      throw new V1ApiError('refused', 500);
    });
    const loading = fetchFavorites('zh-Hans');
    expect(service.getPage).toHaveBeenCalledTimes(2);
    release();
    await expect(loading).rejects.toThrow('refused');
  });
});

describe('removeFavorite', () => {
  const entry = (fields: Partial<FavoriteEntry>): FavoriteEntry => ({
    id: '',
    targetType: 'product',
    targetId: '12',
    kind: 'product',
    title: '',
    subtitle: '',
    image: '',
    price: 0,
    date: '',
    ...fields,
  });

  it.each(['used', 'product'])('removes a %s favourite by its id under both names', async (targetType) => {
    service.post.mockResolvedValue({});
    await removeFavorite(entry({ targetType }));
    expect(service.post).toHaveBeenCalledWith('member_favorites', 'favorites_del', { fav_id: '12', items_id: '12' });
    expect(service.postJson).not.toHaveBeenCalled();
  });

  it('unlikes a post under its own type with the id as text', async () => {
    service.postJson.mockResolvedValue({});
    await removeFavorite(entry({ kind: 'community', targetType: 'local_life', targetId: '7' }));
    expect(service.postJson).toHaveBeenCalledWith('member_neighborhood_hub', 'toggle_like', {
      target_type: 'local_life',
      target_id: '7',
      liked: 0,
    });
    expect(service.post).not.toHaveBeenCalled();
  });

  it('passes a failure on', async () => {
    service.post.mockRejectedValue(new V1ApiError('gone', 404));
    await expect(removeFavorite(entry({}))).rejects.toThrow('gone');
  });
});
