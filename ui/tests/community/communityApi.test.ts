import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchCommunityComments, fetchCommunityFeed, fetchCommunityPostDetail } from '@/api/community';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => service.reset());

const page = (data: unknown, hasMore = false) => ({ data, hasMore, pageTotal: 0 });

describe('the feed request', () => {
  it.each([
    [{ classId: '', keyword: '   ' }, {}],
    [
      { classId: '12', keyword: ' 宠物 ' },
      { class_id: '12', keyword: '宠物' },
    ],
  ])('sends %o as the filters %o', async (filters, sent) => {
    service.getPage.mockResolvedValue(page({}));
    await fetchCommunityFeed({ locale: 'ko', page: 2, limit: 30, ...filters });
    const [controller, method, query] = service.getPage.mock.calls[0];
    expect([controller, method]).toEqual(['neighborhood_hub', 'section_feed']);
    // The client leaves out empty parameters.
    const given = Object.fromEntries(Object.entries(query ?? {}).filter(([, value]) => value !== ''));
    expect(given).toEqual({
      section: 'life',
      curpage: 2,
      limit: 30,
      content_lang: 'ko',
      locale: 'ko',
      lang: 'ko',
      ...sent,
    });
  });
});

describe('feed records', () => {
  it('are mapped from awkward service fields in both languages', async () => {
    const now = Math.round(Date.now() / 1000);
    service.getPage.mockResolvedValue(
      page(
        {
          // Keyed by id, as the service sends the category row.
          class_list: {
            3: { class_id: 3, class_name: '美食<b>推荐</b>' },
            9: { class_id: '', class_name: '无编号' },
            4: { class_id: 4, class_name: '맛집' },
          },
          lists: [
            {
              article_id: 901,
              article_title: '<p>出售 &amp; 转让 13812345678</p>',
              article_abstract: '摘要&nbsp;内容 판매',
              article_content: '正文',
              images: 'https://img.example/a.jpg',
              area_info: '延吉 · 연길',
              member_name: '的小店',
              member_avatar: 'https://img.example/m.png',
              class_id: 3,
              class_name: '美食',
              sort_time: 0,
              created_at: String(now - 7200),
              article_like_count: '5',
              comment_count: null,
              article_comment_count: 2,
              viewer_liked: '1',
            },
            {
              id: 'p2',
              title: '二',
              cover: 'https://img.example/c.jpg',
              image_list: [
                { image_url: 'https://img.example/c.jpg' },
                { path: 'https://img.example/d.jpg' },
                { url: '' },
              ],
              like_count: '1,200',
              liked: false,
            },
            { title: '没有编号' },
          ],
        },
        true,
      ),
    );
    const zh = await fetchCommunityFeed({ locale: 'zh-Hans' });
    expect(zh.hasMore).toBe(true);
    expect(zh.categories).toEqual([
      { id: '3', name: '美食 推荐' },
      // The Korean-only name is empty in Chinese and dropped.
    ]);
    expect(zh.posts.map((post) => post.id)).toEqual(['901', 'p2']);
    expect(zh.posts[0]).toMatchObject({
      title: '出售 & 转让 138****5678',
      description: '摘要 内容',
      body: '正文',
      cover: 'https://img.example/a.jpg',
      images: ['https://img.example/a.jpg'],
      place: '延吉',
      author: '',
      avatar: 'https://img.example/m.png',
      classId: '3',
      sourceType: 'life',
      identity: 'local_life',
      publishedAt: now - 7200,
      timeAgo: '2小时前',
      likes: 5,
      comments: 2,
      liked: true,
    });
    expect(zh.posts[1]).toMatchObject({
      cover: 'https://img.example/c.jpg',
      images: ['https://img.example/c.jpg', 'https://img.example/d.jpg'],
      // Counts are read as plain numbers: a thousands comma does not read.
      likes: 0,
      liked: false,
      timeAgo: '',
    });

    const ko = await fetchCommunityFeed({ locale: 'ko' });
    expect(ko.categories.map((category) => category.name)).toEqual(['美食 推荐', '맛집']);
    expect(ko.posts[0]).toMatchObject({
      description: '摘要 内容 판매',
      place: '延吉 · 연길',
      author: '的小店',
      timeAgo: '2시간 전',
    });
  });
});

describe('the detail and the comments', () => {
  const listed = { id: '7', sourceType: 'life', title: '列表' } as Parameters<typeof fetchCommunityPostDetail>[0];

  it('keeps the list record without article_info, else maps the article under the requested id', async () => {
    service.get.mockResolvedValueOnce({});
    expect(await fetchCommunityPostDetail(listed, 'zh-Hans')).toBe(listed);
    service.get.mockResolvedValueOnce({
      article_info: { id: 'other', title: '全文', source_type: 'x', like_count: 3 },
    });
    expect(await fetchCommunityPostDetail(listed, 'zh-Hans')).toMatchObject({
      id: '7',
      sourceType: 'life',
      title: '全文',
      likes: 3,
    });
  });

  it('reads the comment list from a nested data record and drops comments left empty', async () => {
    service.get.mockResolvedValue({
      data: {
        comments: [
          { reply_id: 1, member_truename: '张三', comment_content: '好 13900001111' },
          { comment_id: 2, nickname: '김', content: '<br>안녕하세요' },
          { id: 3, member_name: '李四', reply_content: '谢谢', created_at_text: '昨天' },
        ],
      },
    });
    const comments = await fetchCommunityComments('7', 'zh-Hans');
    expect(comments).toEqual([
      { id: '1', author: '张三', avatar: '', content: '好 139****1111', displayTime: '' },
      { id: '3', author: '李四', avatar: '', content: '谢谢', displayTime: '昨天' },
    ]);
    expect(service.get.mock.calls[0][2]).toMatchObject({
      target_type: 'life',
      target_id: '7',
      curpage: 1,
      limit: 50,
      content_lang: 'zh',
    });
  });
});
