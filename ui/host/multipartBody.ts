// Multipart encoding of a form for the host's HTTP client.
//
// WebKitGTK cannot read back the body of a Request or Response built from a FormData that holds
// a Blob or File ("Unable to read form data blob"), so hostFetch cannot take the web view's own
// encoding of an upload. This module writes the same multipart/form-data body itself, as a Blob
// made of the form's texts and files: no file is read here, and the bridge hands the Blob to the
// host without bringing its bytes into the page.

export interface MultipartBody {
  body: Blob;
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

export function encodeMultipart(form: FormData, boundary = randomBoundary()): MultipartBody {
  // Texts become UTF-8 as a Blob takes them.
  const parts: Array<string | Blob> = [];
  for (const [name, value] of form.entries()) {
    let head = `--${boundary}\r\nContent-Disposition: form-data; name="${quoted(name)}"`;
    if (typeof value === 'string') {
      parts.push(`${head}\r\n\r\n`, value.replace(/\r\n|\r|\n/g, '\r\n'));
    } else {
      const file = value as Blob & { name?: string };
      head += `; filename="${quoted(file.name ?? 'blob')}"\r\nContent-Type: ${file.type || 'application/octet-stream'}`;
      parts.push(`${head}\r\n\r\n`, file);
    }
    parts.push('\r\n');
  }
  parts.push(`--${boundary}--\r\n`);
  return { body: new Blob(parts), contentType: `multipart/form-data; boundary=${boundary}` };
}
