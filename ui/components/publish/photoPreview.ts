// Small pictures of the chosen photos for the publishing form's grid. A photo of several
// megapixels is decoded once, when it is chosen, and brought down to a few hundred pixels; the
// grid then lays out, decodes and paints those instead of nine whole photos, which kept the web
// view busy (and its memory full) while the uploads ran. The upload sends the file itself.

/** The width of a preview: the grid's square cells are about 84 to 120 px, at twice that on
 *  dense screens; a photo taken upright or across covers its cell either way. */
export const PREVIEW_WIDTH = 320;

/** The photo decoded by a detached image element. The element decodes off the page's thread;
 *  a bitmap made from the file itself is decoded on it (some 70 ms for four megapixels, a
 *  frame missed for each photo). Fails when the web view cannot decode the photo (HEIC). */
async function decodedPhoto(file: Blob): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.decoding = 'async';
    image.src = url;
    await image.decode();
    return image;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** A small picture of the photo; fails when the web view cannot decode it (HEIC). */
export async function makePhotoPreview(file: Blob): Promise<Blob> {
  // Scaled once to the preview's size, keeping the photo's proportions, and turned upright as
  // its camera says, like the photo in an img element.
  const photo = await decodedPhoto(file);
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(photo, {
      resizeWidth: PREVIEW_WIDTH,
      resizeQuality: 'medium',
      imageOrientation: 'from-image',
    });
  } finally {
    // The whole decoded photo is not kept for the image's sake once it is scaled.
    photo.removeAttribute('src');
  }
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('no 2d canvas for the photo preview');
    context.drawImage(bitmap, 0, 0);
    // A JPEG stays a JPEG; anything else may be transparent.
    const type = file.type === 'image/jpeg' ? 'image/jpeg' : 'image/png';
    return await new Promise<Blob>((resolve, reject) => {
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('photo preview not encoded'))), type, 0.85);
    });
  } finally {
    bitmap.close();
  }
}
