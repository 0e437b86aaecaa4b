// Small pictures of the chosen photos for the publishing form's grid. A photo of several
// megapixels is decoded once, when it is chosen, and drawn down to a few hundred pixels; the
// grid then lays out, decodes and paints those instead of nine whole photos, which kept the
// web view busy (and its memory full) while the uploads ran. The upload sends the file itself.

/** The shorter side of a preview: the grid's square cells are about 84 to 120 px, twice that on
 *  dense screens; the picture covers its cell. */
export const PREVIEW_SHORT_SIDE = 240;

/** The preview's size: the shorter side brought down to `shortSide`, never enlarged. */
export function previewSize(
  width: number,
  height: number,
  shortSide = PREVIEW_SHORT_SIDE,
): { width: number; height: number } {
  const scale = Math.min(1, shortSide / Math.min(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** A small picture of the photo; fails when the web view cannot decode or draw it (HEIC). */
export async function makePhotoPreview(file: Blob): Promise<Blob> {
  // Turned upright as its camera says, like the photo in an img element.
  const bitmap = await createImageBitmap(file, { imageOrientation: 'from-image' });
  try {
    const size = previewSize(bitmap.width, bitmap.height);
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('no 2d canvas for the photo preview');
    context.imageSmoothingQuality = 'high';
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    // A JPEG stays a JPEG; anything else may be transparent.
    const type = file.type === 'image/jpeg' ? 'image/jpeg' : 'image/png';
    return await new Promise<Blob>((resolve, reject) => {
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('photo preview not encoded'))), type, 0.85);
    });
  } finally {
    bitmap.close();
  }
}
