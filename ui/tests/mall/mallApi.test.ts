import { beforeEach, describe, expect, it, vi } from 'vitest';
import { cartCount, cartLinesFromAnswer, cartTotal, type CartLine } from '@/api/cart';
import {
  allowedQuantity,
  bilingualNameForLocale,
  fetchMallCategories,
  fetchMallProducts,
  mallProductFromDetail,
  mallProductFromRecord,
} from '@/api/mall';
import { service } from '../support/serviceClient';

vi.mock('@/api/ServiceClient', (original) =>
  import('../support/serviceClient').then((support) => support.mockServiceClient(original)),
);

beforeEach(() => {
  service.reset();
});

describe('bilingualNameForLocale', () => {
  it.each([
    ['人参|인삼', '人参', '인삼'],
    ['人参|', '人参', '人参'],
    ['人参', '人参', '人参'],
    ['|인삼', '', '인삼'],
    [' 人参 | 인삼 ', ' 人参 ', ' 인삼 '],
    ['甲|갑|丙', '甲', '갑'],
    ['', '', ''],
    [12, '12', '12'],
    [null, '', ''],
  ])('splits %j into %j in Chinese and %j in Korean', (text, zh, ko) => {
    expect(bilingualNameForLocale(text, 'zh-Hans')).toBe(zh);
    expect(bilingualNameForLocale(text, 'ko')).toBe(ko);
  });
});

describe('the list form of a product', () => {
  it.each([
    {
      name: 'the raw price fields first, the Chinese name cleaned, the Korean slogan only in Korean',
      record: {
        items_id: 31,
        items_name: '<b>辛拉面</b> 신라면|신라면 멀티팩',
        items_image_url: 'https://img/31.jpg',
        items_thumb: 'https://img/31-t.jpg',
        items_price_raw: '1,280.50',
        items_price: '9',
        items_marketprice_raw: 0,
        items_marketprice: '1,500',
        items_storage: '12',
        store_name: '的小店',
        items_jingle: '<p>매운맛</p>',
      },
      zh: {
        id: '31',
        title: '辛拉面',
        image: 'https://img/31.jpg',
        images: [],
        price: 1280.5,
        marketPrice: 1500,
        stock: 12,
        storeName: '',
        description: '',
      },
      ko: { title: '신라면 멀티팩', storeName: '的小店', description: '매운맛' },
    },
    {
      name: 'the later alternatives when the first are empty',
      record: {
        items_id: '32',
        items_name: '海苔',
        items_image_url: '',
        items_thumb: 'https://img/32-t.jpg',
        items_price_raw: '',
        items_price: 0,
        promotion_price: '6.8',
        items_marketprice: 'abc',
        store_name: '延吉韩国城 연길',
      },
      zh: {
        id: '32',
        title: '海苔',
        image: 'https://img/32-t.jpg',
        images: [],
        price: 6.8,
        marketPrice: 0,
        stock: 0,
        storeName: '延吉韩国城',
        description: '',
      },
      ko: { title: '海苔', storeName: '延吉韩国城 연길', description: '' },
    },
  ])('takes $name', ({ record, zh, ko }) => {
    expect(mallProductFromRecord(record, 'zh-Hans')).toEqual(zh);
    expect(mallProductFromRecord(record, 'ko')).toEqual({ ...zh, ...ko });
  });
});

describe('the detail form of a product', () => {
  const info = {
    items_id: 7,
    items_name: '面膜|마스크팩',
    items_image_url: 'https://img/a.jpg',
    items_price: '59',
    items_storage: 3,
    store_id: 1,
    store_name: '列表店名',
    items_jingle: '보습',
    mobile_body: '<p>补水&nbsp;面膜</p>',
    items_body: '<div>电脑版</div>',
  };

  it.each([
    {
      name: 'a text of URLs with an empty entry, the first being the product image',
      answer: {
        items_info: info,
        store_info: { store_name: '美妆店' },
        items_image: 'https://img/a.jpg,,https://img/b.jpg',
      },
      images: ['https://img/a.jpg', 'https://img/b.jpg'],
      image: 'https://img/a.jpg',
    },
    {
      name: 'a list with repeats and blanks, and no product image',
      answer: {
        items_info: { ...info, items_image_url: '' },
        store_info: { store_name: '美妆店' },
        items_image: ['https://img/c.jpg', ' ', 'https://img/c.jpg', 'https://img/d.jpg'],
      },
      images: ['https://img/c.jpg', 'https://img/d.jpg'],
      image: 'https://img/c.jpg',
    },
    {
      name: 'no photos at all',
      answer: { items_info: { ...info, items_image_url: '' }, store_info: { store_name: '美妆店' } },
      images: [],
      image: '',
    },
  ])('gathers the photos of $name', ({ answer, images, image }) => {
    const product = mallProductFromDetail(answer, 'zh-Hans');
    expect(product.images).toEqual(images);
    expect(product.image).toBe(image);
  });

  it('names the shop from store_info alone and takes the body for the locale', () => {
    const answer = { items_info: info, store_info: { store_id: 2, store_name: '美妆店' } };
    expect(mallProductFromDetail(answer, 'zh-Hans')).toMatchObject({
      id: '7',
      title: '面膜',
      storeName: '美妆店',
      description: '补水 面膜',
      price: 59,
      stock: 3,
    });
    expect(mallProductFromDetail(answer, 'ko')).toMatchObject({ title: '마스크팩', description: '보습' });
    expect(mallProductFromDetail({ items_info: { ...info, items_jingle: '' } }, 'ko')).toMatchObject({
      storeName: '',
      description: '补水 面膜',
    });
    expect(mallProductFromDetail({ items_info: { ...info, mobile_body: '' } }, 'zh-Hans').description).toBe('电脑版');
  });
});

describe('the cart', () => {
  it('flattens the store groups in order, each line named after its group', () => {
    const answer = {
      cart_list: [
        {
          store_name: '韩国馆 한국관',
          items: [
            {
              cart_id: 1,
              items_id: 31,
              items_name: '辛拉面|신라면',
              items_image_url: 'https://img/31.jpg',
              items_price: '4.5',
              items_num: '2',
            },
            {
              cart_id: 2,
              items_id: 32,
              items_name: '海苔',
              items_image: 'https://img/32.jpg',
              items_price: 10,
              quantity: 3,
            },
          ],
        },
        { store_name: '空组', items: { 1: { cart_id: 9 } } },
        { store_name: '商店', items: [{ cart_id: 3, items_id: 40, items_name: '茶', items_price: '1,000' }, 'x'] },
      ],
    };
    expect(cartLinesFromAnswer(answer, 'zh-Hans')).toEqual([
      {
        id: '1',
        productId: '31',
        title: '辛拉面',
        image: 'https://img/31.jpg',
        price: 4.5,
        quantity: 2,
        storeName: '韩国馆',
      },
      {
        id: '2',
        productId: '32',
        title: '海苔',
        image: 'https://img/32.jpg',
        price: 10,
        quantity: 3,
        storeName: '韩国馆',
      },
      { id: '3', productId: '40', title: '茶', image: '', price: 1000, quantity: 1, storeName: '' },
    ]);
    expect(cartLinesFromAnswer(answer, 'ko').map((line) => [line.title, line.storeName])).toEqual([
      ['신라면', '韩国馆 한국관'],
      ['海苔', '韩国馆 한국관'],
      ['茶', '商店'],
    ]);
    expect(cartLinesFromAnswer({}, 'zh-Hans')).toEqual([]);
  });

  const line = (price: number, quantity: number): CartLine => ({
    id: String(price),
    productId: '',
    title: '',
    image: '',
    price,
    quantity,
    storeName: '',
  });

  it.each([
    { lines: [], total: 0, count: 0 },
    { lines: [line(4.5, 2), line(10, 3)], total: 39, count: 5 },
    { lines: [line(0.1, 3), line(19.99, 1)], total: 20.29, count: 4 },
  ])('totals $total and counts $count pieces', ({ lines, total, count }) => {
    expect(cartTotal(lines)).toBeCloseTo(total, 10);
    expect(cartCount(lines)).toBe(count);
  });

  it.each([
    [0, 1],
    [-3, 1],
    [1, 1],
    [2, 2],
    [999, 999],
    [Number.NaN, 1],
  ])('takes a quantity of %d as %d', (asked, allowed) => {
    expect(allowedQuantity(asked)).toBe(allowed);
  });
});

describe('the requests', () => {
  it('asks for a page of 24 with the trimmed keyword and the locale twice, dropping products without an id', async () => {
    service.getPage.mockResolvedValue({
      data: { items_list: { 5: { items_id: 5, items_name: 'a' }, 6: { items_name: 'b' } } },
      hasMore: true,
      pageTotal: 3,
    });
    const page = await fetchMallProducts('ko', '12', '  拉面 ', 2);
    expect(service.getPage).toHaveBeenCalledWith('items', 'items_list', {
      curpage: 2,
      limit: 24,
      keyword: '拉面',
      gc_id: '12',
      locale: 'ko',
      lang: 'ko',
    });
    expect(page.hasMore).toBe(true);
    expect(page.products.map((product) => product.id)).toEqual(['5']);
  });

  it('keeps the categories that have an id and a name', async () => {
    service.get.mockResolvedValue({
      category_list: [
        { gc_id: 1, gc_name: '食品|식품' },
        { id: '2', name: '美妆|', gc_name: '不用' },
        { gc_id: 3, gc_name: '|잡화' },
        { gc_name: '无编号' },
      ],
    });
    expect(await fetchMallCategories('zh-Hans')).toEqual([
      { id: '1', name: '食品' },
      { id: '2', name: '美妆' },
    ]);
    expect(service.get).toHaveBeenCalledWith('items_class', 'tree');
  });
});
