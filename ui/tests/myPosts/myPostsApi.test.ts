import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  bumpPost,
  deletePost,
  editPost,
  fetchMyPosts,
  listingFromRecord,
  postFromRecord,
  setTradeStatus,
  type ManagedPost,
  type ManagedPostEdit,
} from '@/api/myPosts';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => service.reset());

describe('a listing record', () => {
  it.each([
    [
      'the first names, numbers as text with commas',
      'zh-Hans',
      {
        items_id: '31',
        items_commonid: '9031',
        items_name: '<b>电饭锅</b>',
        items_price: '1,280.50',
        personal_region_text: '延吉 公园区',
        category_name: '家电',
        items_body: '九成新',
        items_thumb: 'https://img.example/31.jpg',
        personal_trade_status: 'reserved',
        items_addtime_text: '昨天',
        gc_id_2: 12,
        personal_bump_time: '1700000000',
      },
      {
        id: '31',
        commonId: '9031',
        title: '电饭锅',
        price: 1280.5,
        subtitle: '延吉 公园区',
        regionText: '延吉 公园区',
        body: '九成新',
        image: 'https://img.example/31.jpg',
        statusCode: 'reserved',
        status: '已预订',
        date: '昨天',
        classId: '12',
        sortTime: 1700000000,
        nextBumpTime: 1700014400,
        canBump: false,
      },
    ],
    [
      'the alternative names, a sold listing in Korean',
      'ko',
      {
        id: 5,
        common_id: 77,
        title: '자전거',
        price: 30,
        category_name: '스포츠',
        trade_status: 'sold',
        items_addtime: 1700050000,
      },
      {
        id: '5',
        commonId: '77',
        title: '자전거',
        subtitle: '스포츠',
        regionText: '',
        statusCode: 'sold',
        status: '판매 중',
        date: '2023. 11. 15.',
        sortTime: 1700050000,
        canBump: false,
      },
    ],
    [
      'no status and no time: available, bump at once',
      'zh-Hans',
      { items_commonid: '88', name: '书架' },
      {
        id: '88',
        commonId: '88',
        statusCode: 'available',
        status: '出售中',
        sortTime: 0,
        nextBumpTime: 0,
        canBump: true,
      },
    ],
  ])('%s', (_case, locale, record, expected) => {
    expect(listingFromRecord(record, locale)).toMatchObject({
      kind: 'used',
      sourceKind: 'used',
      canEdit: true,
      ...expected,
    });
  });
});

describe('a post record', () => {
  it.each([
    [
      'a board post without flags may be bumped',
      { theme_id: 12, theme_name: '周末登山', content: '一起去', location: '延吉', sort_time: 1700000000 },
      {
        id: '12',
        sourceKind: 'community',
        title: '周末登山',
        body: '一起去',
        regionText: '延吉',
        canBump: true,
        canEdit: true,
      },
    ],
    [
      'an article_id makes a life post, which without can_bump may not be bumped',
      { article_id: '40', title: '找猫', desc: '橘猫', article_class_id: '22', created_at_text: '刚刚' },
      { id: '40', sourceKind: 'life', classId: '22', date: '刚刚', canBump: false },
    ],
    [
      'flags read as numbers',
      {
        post_id: 3,
        title: '通知',
        identity: 'local_life',
        can_bump: '1',
        can_edit: 0,
        can_delete: '0',
        next_bump_time: '1700000600',
      },
      { id: '3', sourceKind: 'life', canBump: true, canEdit: false, canDelete: false, nextBumpTime: 1700000600 },
    ],
    [
      'a source type of life',
      { id: 9, title: '二手书', source_type: 'life', place: '龙井', cafe_name: '书友会' },
      { id: '9', sourceKind: 'life', subtitle: '龙井', regionText: '龙井' },
    ],
  ])('%s', (_case, record, expected) => {
    expect(postFromRecord(record, 'zh-Hans')).toMatchObject({
      kind: 'community',
      statusCode: 'published',
      status: '已发布',
      price: 0,
      commonId: '',
      ...expected,
    });
  });
});

describe('fetchMyPosts', () => {
  function answer(lists: Record<string, unknown>, lifeFails = false) {
    service.get.mockImplementation(async (_controller, method) => {
      if (method === 'my_life_posts' && lifeFails) throw new Error('HTTP_500');
      return { items_list: lists[method] };
    });
  }

  it('lists listings, board posts and life posts in that order, dropping entries without id or title', async () => {
    answer({
      used_list: {
        7: { items_id: 7, items_name: '台灯' },
        3: { items_id: 3, items_name: '书' },
        x: { items_name: '无号' },
      },
      my_posts: [
        { theme_id: 1, title: '이웃 모임' },
        { theme_id: 2, title: '邻里聚会 이웃' },
        { article_id: 5, title: '寻物' },
      ],
      my_life_posts: [
        { article_id: 6, title: '' },
        { article_id: 8, title: '集市' },
      ],
    });
    const posts = await fetchMyPosts('zh-Hans');
    expect(posts.map((post) => [post.sourceKind, post.id, post.title])).toEqual([
      ['used', '3', '书'],
      ['used', '7', '台灯'],
      ['community', '2', '邻里聚会'],
      ['life', '5', '寻物'],
      ['life', '8', '集市'],
    ]);
    expect(service.get.mock.calls).toEqual([
      ['member_personal_store', 'used_list'],
      ['member_community_hub', 'my_posts', { limit: 100 }],
      ['member_neighborhood_hub', 'my_life_posts', { limit: 100 }],
    ]);
  });

  it('counts failed life posts as none, and fails when the listings or board posts fail', async () => {
    answer({ used_list: [{ items_id: 1, title: '伞' }], my_posts: [] }, true);
    expect((await fetchMyPosts('zh-Hans')).map((post) => post.id)).toEqual(['1']);

    service.get.mockImplementation(async (_controller, method) => {
      if (method === 'my_posts') throw new Error('HTTP_500');
      return { items_list: [] };
    });
    await expect(fetchMyPosts('zh-Hans')).rejects.toThrow('HTTP_500');
  });
});

describe('the write calls', () => {
  const entry = (sourceKind: ManagedPost['sourceKind'], extra: Partial<ManagedPost> = {}) =>
    ({
      ...listingFromRecord({ items_id: 4, title: 'x' }, 'zh-Hans'),
      sourceKind,
      commonId: '',
      classId: '22',
      ...extra,
    }) as ManagedPost;
  const edit: ManagedPostEdit = {
    title: '标题',
    body: '正文',
    price: 12.5,
    location: '지린성 연변 연길',
    place: {
      area_id: 1674,
      city_id: 1674,
      province_id: 7,
      province: '吉林',
      city: '延边',
      area: '延吉',
      area_info: '吉林 延边 延吉',
      address: '吉林 延边 延吉',
      addressinfo: '吉林 延边 延吉',
    },
  };
  const place = {
    location: '지린성 연변 연길',
    region_text: '지린성 연변 연길',
    fullAddress: '지린성 연변 연길',
    ...edit.place,
  };

  beforeEach(() => {
    service.post.mockResolvedValue({});
    service.postJson.mockResolvedValue({});
  });

  it('sends the listing calls with the common id, even when empty', async () => {
    await setTradeStatus(entry('used'), 'paused');
    await bumpPost(entry('used', { commonId: '904' }));
    await editPost(entry('used'), edit);
    await deletePost(entry('used'));
    expect(service.post.mock.calls).toEqual([
      ['member_personal_store', 'update_trade_status', { items_commonid: '', items_id: '4', trade_status: 'paused' }],
      ['member_personal_store', 'bump_items', { items_commonid: '904', items_id: '4' }],
    ]);
    expect(service.postJson.mock.calls).toEqual([
      [
        'member_personal_store',
        'edit_items_basic',
        { ...place, items_commonid: '', items_id: '4', title: '标题', body: '正文', price: 12.5 },
      ],
      ['member_personal_store', 'delete_items', { items_commonid: '', items_id: '4' }],
    ]);
  });

  it.each([
    [
      'life',
      [
        ['member_neighborhood_hub', 'bump_life', { article_id: '4' }],
        [
          'member_neighborhood_hub',
          'update_life',
          { ...place, article_id: '4', class_id: 22, title: '标题', body: '正文' },
        ],
        ['member_neighborhood_hub', 'delete_life', { article_id: '4' }],
      ],
    ],
    [
      'community',
      [
        ['member_community_hub', 'bump_post', { theme_id: '4' }],
        ['member_community_hub', 'edit_post', { ...place, theme_id: '4', title: '标题', body: '正文' }],
        ['member_community_hub', 'delete_post', { theme_id: '4' }],
      ],
    ],
  ] as const)('sends the %s post calls as JSON', async (kind, calls) => {
    await bumpPost(entry(kind));
    await editPost(entry(kind), edit);
    await deletePost(entry(kind));
    expect(service.postJson.mock.calls).toEqual(calls);
    expect(service.post).not.toHaveBeenCalled();
  });
});
