import { describe, expect, it } from 'vitest';
import { paymentQrImage } from '@/components/checkout/paymentQr';

/** The width and height in a PNG's header chunk. */
function pngSize(dataUrl: string): [number, number] {
  const bytes = Uint8Array.from(atob(dataUrl.replace(/^data:image\/png;base64,/, '')), (c) => c.charCodeAt(0));
  const view = new DataView(bytes.buffer);
  return [view.getUint32(16), view.getUint32(20)];
}

describe('the payment QR image', () => {
  it('is a 230 px square PNG of the code', async () => {
    const image = await paymentQrImage('tamwick://pay?sn=P1');
    expect(image.startsWith('data:image/png;base64,')).toBe(true);
    expect(pngSize(image)).toEqual([230, 230]);
  });
});
