// Multipart encoding of a form for the host's HTTP client.
//
// WebKitGTK cannot read back the body of a Request or Response built from a FormData that holds
// a Blob or File ("Unable to read form data blob"), so hostFetch cannot take the web view's own
// encoding of an upload. This module writes the same multipart/form-data body itself.

export interface MultipartBody {
  bytes: Uint8Array<ArrayBuffer>;
  contentType: string;
}

// Field names and file names are quoted; the characters that would end or break the quoted
// text are percent-encoded, as browsers do.
function quoted(text: string): string {
  return text.replace(/"/g, '%22').replace(/\r/g, '%0D').replace(/\n/g, '%0A');
}

function randomBoundary(): string {
  const bytes = new Uint8Array(12);
  crypto.getRandomValues(bytes);
  return `----TamwickFormBoundary${Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')}`;
}

export async function encodeMultipart(form: FormData, boundary = randomBoundary()): Promise<MultipartBody> {
  const encoder = new TextEncoder();
  const parts: Uint8Array[] = [];
  for (const [name, value] of form.entries()) {
    let head = `--${boundary}\r\nContent-Disposition: form-data; name="${quoted(name)}"`;
    if (typeof value === 'string') {
      parts.push(encoder.encode(`${head}\r\n\r\n`));
      parts.push(encoder.encode(value.replace(/\r\n|\r|\n/g, '\r\n')));
    } else {
      const file = value as Blob & { name?: string };
      head += `; filename="${quoted(file.name ?? 'blob')}"\r\nContent-Type: ${file.type || 'application/octet-stream'}`;
      parts.push(encoder.encode(`${head}\r\n\r\n`));
      parts.push(new Uint8Array(await file.arrayBuffer()));
    }
    parts.push(encoder.encode('\r\n'));
  }
  parts.push(encoder.encode(`--${boundary}--\r\n`));

  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    bytes.set(part, offset);
    offset += part.length;
  }
  return { bytes, contentType: `multipart/form-data; boundary=${boundary}` };
}
