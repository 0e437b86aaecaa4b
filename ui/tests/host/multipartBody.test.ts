import { describe, expect, it } from 'vitest';
import { encodeMultipart } from '@/host/multipartBody';

describe('the multipart encoding of a form', () => {
  it('writes text fields and files as browsers do', async () => {
    const form = new FormData();
    form.append('ra', '1');
    form.append('note', 'line one\nline two');
    form.append('file', new File([new Uint8Array([0, 255, 13, 10])], 'my "photo".JPG', { type: 'image/jpeg' }));
    form.append('raw', new Blob(['x']));
    const { body, contentType } = encodeMultipart(form, 'B');
    const bytes = new Uint8Array(await body.arrayBuffer());
    expect(contentType).toBe('multipart/form-data; boundary=B');
    const expected = [
      '--B\r\nContent-Disposition: form-data; name="ra"\r\n\r\n1\r\n',
      '--B\r\nContent-Disposition: form-data; name="note"\r\n\r\nline one\r\nline two\r\n',
      '--B\r\nContent-Disposition: form-data; name="file"; filename="my %22photo%22.JPG"\r\nContent-Type: image/jpeg\r\n\r\n',
    ].join('');
    const head = new TextEncoder().encode(expected);
    expect(Array.from(bytes.slice(0, head.length))).toEqual(Array.from(head));
    // The file's bytes pass unchanged, including CR LF inside them.
    expect(Array.from(bytes.slice(head.length, head.length + 4))).toEqual([0, 255, 13, 10]);
    expect(new TextDecoder().decode(bytes.slice(head.length + 4))).toBe(
      '\r\n--B\r\nContent-Disposition: form-data; name="raw"; filename="blob"\r\n' +
        'Content-Type: application/octet-stream\r\n\r\nx\r\n--B--\r\n',
    );
  });

  it('draws a fresh boundary for every form', () => {
    const form = new FormData();
    form.append('a', 'b');
    const first = encodeMultipart(form);
    const second = encodeMultipart(form);
    expect(first.contentType).toMatch(/^multipart\/form-data; boundary=-+TamwickFormBoundary[0-9a-f]{24}$/);
    expect(first.contentType).not.toBe(second.contentType);
  });
});
