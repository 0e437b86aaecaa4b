// The publishing dialog in the real window: page-side expressions, the texts the tests expect,
// and real photo files made for the test.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const publishTexts = {
  'zh-Hans': {
    failed: '发布失败，草稿已保留。',
    uploadFailed: '图片上传失败。',
    community: '邻里生活',
    noDistrict: '无下级地区',
  },
  ko: {
    failed: '게시물을 등록하지 못했습니다. 임시저장은 유지됩니다.',
    community: '동네생활',
    noDistrict: '상세 지역 없음',
  },
};

/** The dialog is open. */
export const dialogOpen = `document.querySelector('.publish-form-dialog') !== null`;

/** The form as the member sees it. */
export const formState = `(() => {
  const dialog = document.querySelector('.publish-form-dialog');
  if (!dialog) return null;
  return {
    mode: dialog.querySelector('.publish-mode .active')?.textContent.trim() ?? '',
    title: dialog.querySelector('.publish-title').value,
    description: dialog.querySelector('.publish-description').value,
    price: dialog.querySelector('.publish-price')?.value ?? null,
    city: dialog.querySelector('.region-city').value,
    district: dialog.querySelector('.region-district').value,
    categories: Array.from(dialog.querySelectorAll('.publish-category-fields select')).map((select) => select.value),
    previews: dialog.querySelectorAll('.publish-photo-grid img').length,
    drawn: Array.from(dialog.querySelectorAll('.publish-photo-grid img')).filter((img) => img.complete && img.naturalWidth > 0).length,
    location: dialog.querySelector('.publish-location').textContent.trim(),
    error: dialog.querySelector('.publish-error')?.textContent.trim() ?? '',
    submitEnabled: !dialog.querySelector('.publish-submit').disabled,
    submitting: dialog.querySelector('.publish-submit .spin') !== null,
  };
})()`;

/** Page-side: the cities and the top category level have loaded. */
export const formLoaded = `(() => {
  const dialog = document.querySelector('.publish-form-dialog');
  return dialog !== null && dialog.querySelectorAll('.region-city option').length > 1 &&
    !dialog.querySelector('.region-city').disabled &&
    (dialog.querySelector('.publish-category-fields select') === null ||
      !dialog.querySelector('.publish-category-fields select').disabled);
})()`;

/**
 * Makes real photo files with GStreamer's test source: `jpegs` JPEG and `pngs` PNG pictures of
 * width by height pixels, in a fresh temporary directory; answers their paths, JPEGs first.
 */
export function makePhotos({ jpegs = 0, pngs = 0, width = 640, height = 480, pattern = 'ball' } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tamwick-photos-'));
  const made = [];
  const make = (index, encoder, ext) => {
    const file = path.join(dir, `photo-${index}.${ext}`);
    const run = spawnSync(
      'gst-launch-1.0',
      [
        '-q',
        'videotestsrc',
        'num-buffers=1',
        `pattern=${pattern}`,
        `horizontal-speed=${index}`,
        '!',
        `video/x-raw,width=${width},height=${height}`,
        '!',
        'videoconvert',
        '!',
        ...encoder,
        '!',
        'filesink',
        `location=${file}`,
      ],
      { encoding: 'utf8' },
    );
    if (run.status !== 0 || !fs.existsSync(file)) throw new Error(`could not make ${file}: ${run.stderr}`);
    made.push(file);
  };
  for (let i = 0; i < jpegs; i += 1) make(i, ['jpegenc', 'quality=95'], 'jpg');
  for (let i = 0; i < pngs; i += 1) make(jpegs + i, ['pngenc'], 'png');
  return made;
}

/** Sets `value` on the select matching `selector` as a member's choice would. */
export async function choose(session, selector, value) {
  await session.execute(
    `const select = document.querySelector(arguments[0]);
     select.value = arguments[1];
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    selector,
    value,
  );
}

/** Chooses the first category of each level until a leaf is chosen; answers the chosen ids. */
export async function chooseLeafCategory(session) {
  const chosen = [];
  for (let level = 0; level < 6; level += 1) {
    const selector = `.publish-category-fields select[data-level="${level}"]`;
    const value = await session.execute(
      `return document.querySelector(arguments[0])?.querySelector('option:not([value=""])')?.value ?? null;`,
      selector,
    );
    if (value === null) break;
    await choose(session, selector, value);
    chosen.push(value);
    await session.waitUntil(`!document.querySelector(${JSON.stringify(selector)}).disabled`);
    const deeper = await session.execute(
      `return document.querySelector(arguments[0]) !== null;`,
      `.publish-category-fields select[data-level="${level + 1}"]`,
    );
    if (!deeper) break;
  }
  return chosen;
}

/** Types into a field of the dialog, replacing what it holds. */
export async function typeInto(session, selector, text) {
  const field = await session.find(selector);
  await field.clear();
  await field.type(text);
}
