// Publishing benchmark, in the real window against the sandbox, signed in: a listing with nine
// photos of about 4 MB each published through the dialog (the uploads travel through the host's
// HTTP commands), beside the same nine uploads and the same create call sent in a bare loop
// through hostFetch and through the web view's own fetch: the loops part the road from the
// dialog. Photos are real JPEG files chosen through file inputs, as a member would.
// Not a test: nothing here passes or fails.
//
//   node bench/publish.mjs
import fs from 'node:fs';
import { startApp } from '../e2e/support/app.mjs';
import { signInSeededMember } from '../e2e/support/auth.mjs';
import { invokeFromPage } from '../e2e/support/desktop.mjs';
import { chooseLeafCategory, formLoaded, formState, makePhotos, typeInto } from '../e2e/support/publish.mjs';
import { hostBridgeScript } from '../e2e/support/page-modules.mjs';
import { SANDBOX_ORIGIN } from '../e2e/support/sandbox.mjs';

const ROUNDS = 3;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Presses the submit button and answers the milliseconds until the dialog has closed.
const publishThroughDialog = `
  const started = performance.now();
  document.querySelector('.publish-submit').click();
  await new Promise((resolve, reject) => {
    const check = () => {
      const dialog = document.querySelector('.publish-form-dialog');
      if (!dialog) return resolve();
      const error = dialog.querySelector('.publish-error');
      if (error) return reject(new Error(error.textContent));
      requestAnimationFrame(check);
    };
    check();
  });
  return performance.now() - started;`;

// Uploads the files of the bench's own input one after another with the web view's fetch or the
// page's hostFetch (the dialog's road without the dialog), then creates the listing; answers
// the milliseconds.
const publishThroughFetch = `${hostBridgeScript()}
  const [origin, token, categoryId, transport] = arguments;
  const send = transport === 'host' ? hostFetch : (input, init) => fetch(input, init);
  const files = Array.from(document.querySelector('#bench-photos').files);
  const call = async (path, body) => {
    const response = await send(origin + '/v1/' + path, { method: 'POST', body, headers: body instanceof FormData ? {} : { 'content-type': 'application/json' } });
    const answer = await response.json();
    if (Number(answer.code) !== 0) throw new Error(JSON.stringify(answer).slice(0, 200));
    return answer.data;
  };
  const started = performance.now();
  const names = [];
  for (const file of files) {
    const form = new FormData();
    form.append('ra', '1');
    form.append('key', token);
    form.append('file', file, file.name);
    form.append('upload_file_name', file.name);
    form.append('upload_file_ext', 'jpg');
    const data = await call('member_personal_store/image_upload', form);
    names.push(data.image_name ?? data.file_id ?? data.file_name ?? data.path);
  }
  await call('member_personal_store/publish_items', JSON.stringify({ ra: 1, key: token, params: {
    title: 'bench fetch', price: '1', market_price: '1', body: 'bench', cate_id: Number(categoryId), cate_name: 'bench',
    area_id: 1674, province_id: 7, city_id: 1674, province: '吉林', city: '延边', area: '延吉', township: '',
    area_info: '吉林 延边 延吉', address: '吉林 延边 延吉', fullAddress: '吉林 延边 延吉',
    allow_offer: 1, is_free: 0, trade_type: 'sale', items_commend: 0, image_names: names, items_video: '' } }));
  return performance.now() - started;`;

const photos = makePhotos({ jpegs: 9, width: 2304, height: 1728, pattern: 'snow' });
const megabytes = photos.reduce((sum, file) => sum + fs.statSync(file).size, 0) / 1e6;
const app = await startApp({ desktop: true, sandbox: true });
try {
  const { session } = app;
  await signInSeededMember(session, app.sandbox);
  const stored = await invokeFromPage(session, 'load_auth_session');
  const token = JSON.parse(stored.value).token;

  const host = [];
  let categoryId = '';
  for (let round = 0; round <= ROUNDS; round += 1) {
    await (await session.find('.publish-button')).click();
    await session.waitUntil(formLoaded);
    await typeInto(session, '.publish-title', `bench dialog ${round}`);
    await typeInto(session, '.publish-description', 'nine photos');
    await typeInto(session, '.publish-price', '1');
    categoryId = (await chooseLeafCategory(session)).at(-1);
    await (await session.find('.publish-photo-input')).type(photos.join('\n'));
    await session.waitUntil(`${formState}.previews === 9 && ${formState}.submitEnabled`, { timeout: 30000 });
    const answer = await session.executeAsync(publishThroughDialog);
    if (!answer.ok) throw new Error(`dialog: ${answer.error}`);
    if (round > 0) host.push(answer.value); // the first round warms up
  }

  await session.execute(
    `const input = document.createElement('input');
     input.type = 'file'; input.multiple = true; input.id = 'bench-photos';
     document.body.append(input);`,
  );
  await (await session.find('#bench-photos')).type(photos.join('\n'));
  await session.waitUntil(`document.querySelector('#bench-photos').files.length === 9`);
  const loops = { host: [], webview: [] };
  for (let round = 0; round <= ROUNDS; round += 1) {
    for (const transport of ['host', 'webview']) {
      const answer = await session.executeAsync(publishThroughFetch, SANDBOX_ORIGIN, token, categoryId, transport);
      if (!answer.ok) throw new Error(`${transport} fetch: ${answer.error}`);
      if (round > 0) loops[transport].push(answer.value);
    }
  }

  const h = median(host);
  const l = median(loops.host);
  const w = median(loops.webview);
  console.log(
    `publish a listing with 9 photos (${megabytes.toFixed(1)} MB), medians of ${ROUNDS}: dialog through the host ${h.toFixed(0)} ms, ` +
      `the same calls in a bare loop through hostFetch ${l.toFixed(0)} ms and through the web view's fetch ${w.toFixed(0)} ms; ` +
      `time ratios ${(h / w).toFixed(2)} (dialog) and ${(l / w).toFixed(2)} (bare loop)`,
  );
} finally {
  await app.stop();
  for (const file of photos) fs.rmSync(file, { force: true });
}
