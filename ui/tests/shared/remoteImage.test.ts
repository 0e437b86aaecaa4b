import { describe, expect, it } from 'vitest';
import { mount } from '@vue/test-utils';
import RemoteImage from '@/components/shared/RemoteImage.vue';

const A = 'https://img.example/a.png';
const B = 'https://img.example/b.png';

function mountImage(props: Record<string, unknown>, slots: Record<string, string> = {}) {
  return mount(RemoteImage, { props, slots, attrs: { class: 'feed-card-cover', 'data-role': 'cover' } });
}

describe('a picture from the service', () => {
  it('shows the picture with its classes and attributes until it fails, then a plain box in its place', async () => {
    const view = mountImage({ src: A, alt: '', lazy: true });
    const image = view.get('img');
    expect(image.attributes()).toMatchObject({ src: A, alt: '', loading: 'lazy', 'data-role': 'cover' });
    expect(image.classes().sort()).toEqual(['feed-card-cover', 'remote-image']);

    await image.trigger('error');
    expect(view.find('img').exists()).toBe(false);
    const box = view.get('span');
    // The same classes as the picture, so the screen gives the box the picture's size.
    expect(box.classes().sort()).toEqual(['blank', 'feed-card-cover', 'remote-image', 'remote-image-placeholder']);
    expect(box.attributes()).toMatchObject({ 'aria-hidden': 'true', 'data-role': 'cover' });
  });

  it.each([[''], [null], [undefined]])('shows the placeholder at once for the address %j', (src) => {
    const view = mountImage({ src });
    expect(view.find('img').exists()).toBe(false);
    expect(view.get('span').classes()).toContain('remote-image-placeholder');
  });

  it("shows the screen's own placeholder, named by the picture's text", async () => {
    const view = mountImage(
      { src: A, alt: '红枣礼盒', placeholderClass: 'order-goods-placeholder' },
      { placeholder: '<svg class="mark"></svg>' },
    );
    await view.get('img').trigger('error');
    const box = view.get('span');
    expect(box.classes().sort()).toEqual([
      'feed-card-cover',
      'order-goods-placeholder',
      'remote-image',
      'remote-image-placeholder',
    ]);
    expect(box.attributes()).toMatchObject({ role: 'img', 'aria-label': '红枣礼盒' });
    expect(box.attributes('aria-hidden')).toBeUndefined();
    expect(box.find('svg.mark').exists()).toBe(true);
  });

  it('tries a new address after a failure, and an address that failed before once it comes back', async () => {
    const view = mountImage({ src: A });
    await view.get('img').trigger('error');
    await view.setProps({ src: B });
    expect(view.get('img').attributes('src')).toBe(B);
    await view.setProps({ src: A });
    expect(view.get('img').attributes('src')).toBe(A);
  });

  it('ignores an error that comes late from the picture it replaced', async () => {
    const view = mountImage({ src: A });
    const replaced = view.get('img').element;
    await view.setProps({ src: B });
    const shown = view.get('img').element;
    expect(shown).not.toBe(replaced);

    replaced.dispatchEvent(new Event('error'));
    await view.vm.$nextTick();
    expect(view.get('img').attributes('src')).toBe(B);

    // The picture on show still falls back when it fails itself.
    shown.dispatchEvent(new Event('error'));
    await view.vm.$nextTick();
    expect(view.find('img').exists()).toBe(false);
  });
});
