// Publishing benchmark, in the real window against the sandbox, signed in: a listing with nine
// photos of about 4 MB each published through the dialog (the uploads travel through the host's
// HTTP commands), beside the same nine uploads and the same create call sent in a bare loop
// through hostFetch and through the web view's own fetch: the loops part the road from the
// dialog. Photos are real JPEG files chosen through file inputs, as a member would.
// Where the dialog's time goes: the dialog again with its previews hidden (the difference is
// what showing the previews costs while the uploads run), the frames of the window while it
// publishes, the time from choosing the photos to their previews drawn (with the frames held up
// meanwhile), and the web process's memory with the previews shown, before the dialog opens and
// after it closed. Each upload and the create call are timed in the dialog (the measures it puts
// on the page's timeline) and in the bare loop, to tell slower calls from time between them.
// With TAMWICK_BENCH_BEFORE naming another build folder (the main line's build, say), its app is
// measured first, in the same home and against the same sandbox, and both are printed.
// Not a test: nothing here passes or fails.
//
//   flock /tmp/tamwick-e2e.lock env TAMWICK_BUILD=build TAMWICK_BENCH_BEFORE=/work/main/build node bench/publish.mjs
import fs from 'node:fs';
import path from 'node:path';
import { startApp } from '../e2e/support/app.mjs';
import { footerIdLine, SEEDED_MEMBER_ID, signInSeededMember } from '../e2e/support/auth.mjs';
import { invokeFromPage } from '../e2e/support/desktop.mjs';
import { desktopBinary } from '../e2e/support/paths.mjs';
import { chooseLeafCategory, formLoaded, formState, makePhotos, typeInto } from '../e2e/support/publish.mjs';
import { serviceClientScript } from '../e2e/support/page-modules.mjs';
import { SANDBOX_ORIGIN } from '../e2e/support/sandbox.mjs';
import { median, webProcessCount, webProcessMemoryMiB } from './support/measure.mjs';

// Fewer rounds for a quick look: TAMWICK_BENCH_ROUNDS=1.
const ROUNDS = Number(process.env.TAMWICK_BENCH_ROUNDS) || 3;
// TAMWICK_BENCH_LOOP_FRAMES=1 watches the frames during the bare loops too, as the dialog's
// publish is watched: the page then draws every frame, which the loops otherwise do not ask for.
const WATCH_LOOP_FRAMES = process.env.TAMWICK_BENCH_LOOP_FRAMES === '1';
// TAMWICK_BENCH_TIMELINE=1 prints, for each dialog publish, when each upload, the create call and
// each frame over 50 ms began and ended (ms from the press): whether the page is held up inside
// the calls or between them.
const PRINT_TIMELINE = process.env.TAMWICK_BENCH_TIMELINE === '1';
// Page side: the time beyond a 60 Hz frame summed over the frames longer than 50 ms (the page's
// thread held up).
const heldUpOf = `(frames) => frames.filter((frame) => frame > 50).reduce((sum, frame) => sum + frame - 1000 / 60, 0)`;

// Presses the submit button and answers the milliseconds until the dialog has closed, with the
// window's frames meanwhile: the longest, and the time beyond a 60 Hz frame summed over the
// frames longer than 50 ms (the page's thread held up).
const publishThroughDialog = `
  const started = performance.now();
  // As a member's press does, the button takes the focus (and the title field's caret stops).
  const submit = document.querySelector('.publish-submit');
  submit.focus();
  submit.click();
  const frames = [];
  // The frames over 50 ms: when each began (from the press) and how long it took.
  const longFrames = [];
  let last = started;
  await new Promise((resolve, reject) => {
    const check = (now) => {
      if (now !== undefined) {
        frames.push(now - last);
        if (now - last > 50) longFrames.push([last - started, now - last]);
        last = now;
      }
      const dialog = document.querySelector('.publish-form-dialog');
      if (!dialog) return resolve();
      const error = dialog.querySelector('.publish-error');
      if (error) return reject(new Error(error.textContent));
      requestAnimationFrame(check);
    };
    check();
  });
  // The dialog's own measures of each upload and of the create call, where the build has them.
  const timings = (name) => performance.getEntriesByName(name, 'measure').map((entry) => entry.duration);
  const spans = (name) =>
    performance.getEntriesByName(name, 'measure').map((entry) => [entry.startTime - started, entry.duration]);
  return {
    timeline: { uploads: spans('tamwick:publish-upload'), create: spans('tamwick:publish-create'), longFrames },
    ms: performance.now() - started,
    uploads: timings('tamwick:publish-upload'),
    create: timings('tamwick:publish-create')[0] ?? null,
    longestFrame: Math.max(0, ...frames),
    heldUp: (${heldUpOf})(frames),
  };`;

// Times from the choice of the photos (the input's change) until every preview is drawn and a
// frame has been painted with them.
const previewsDrawn = `
  const chosenAt = window.__benchPhotosChosenAt;
  const drawn = () =>
    Array.from(document.querySelectorAll('.publish-photo-grid img')).filter((img) => img.complete && img.naturalWidth > 0)
      .length === 9;
  // The frames meanwhile: the time beyond a 60 Hz frame summed over those longer than 50 ms.
  const frames = [];
  let last = performance.now();
  const frame = async () => {
    const now = await new Promise(requestAnimationFrame);
    frames.push(now - last);
    last = now;
  };
  while (!drawn()) await frame();
  await frame();
  await frame();
  return {
    ms: performance.now() - chosenAt,
    heldUp: (${heldUpOf})(frames),
  };`;

// Uploads the files of the bench's own input one after another, then creates the listing;
// answers the milliseconds. Three roads: the web view's own fetch, the page's hostFetch (the
// dialog's transport without the dialog), and the app's own service client (apiUpload and
// apiPostJson over hostFetch: the dialog's code path without the page around it).
const publishThroughFetch = `${serviceClientScript(SANDBOX_ORIGIN)}
  const [origin, token, categoryId, transport, watchFrames] = arguments;
  // With the frames watched (as the dialog's publish is), the page draws a frame each vsync.
  let watching = watchFrames;
  const frames = [];
  if (watching) {
    let last = performance.now();
    const check = (now) => {
      frames.push(now - last);
      last = now;
      if (watching) requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }
  const send = transport === 'host' ? hostFetch : (input, init) => fetch(input, init);
  const files = Array.from(document.querySelector('#bench-photos').files);
  const call = async (path, body) => {
    const response = await send(origin + '/v1/' + path, { method: 'POST', body, headers: body instanceof FormData ? {} : { 'content-type': 'application/json' } });
    const answer = await response.json();
    if (Number(answer.code) !== 0) throw new Error(JSON.stringify(answer).slice(0, 200));
    return answer.data;
  };
  const upload = async (file) => {
    if (transport === 'app') return apiUpload('member_personal_store', 'image_upload', file);
    const form = new FormData();
    form.append('ra', '1');
    form.append('key', token);
    form.append('file', file, file.name);
    form.append('upload_file_name', file.name);
    form.append('upload_file_ext', 'jpg');
    return call('member_personal_store/image_upload', form);
  };
  setApiToken(token);
  const started = performance.now();
  const names = [];
  const uploads = [];
  for (const file of files) {
    const uploadStarted = performance.now();
    const data = await upload(file);
    names.push(data.image_name ?? data.file_id ?? data.file_name ?? data.path);
    uploads.push(performance.now() - uploadStarted);
  }
  const createStarted = performance.now();
  const params = {
    title: 'bench fetch', price: '1', market_price: '1', body: 'bench', cate_id: Number(categoryId), cate_name: 'bench',
    area_id: 1674, province_id: 7, city_id: 1674, province: '吉林', city: '延边', area: '延吉', township: '',
    area_info: '吉林 延边 延吉', address: '吉林 延边 延吉', fullAddress: '吉林 延边 延吉',
    allow_offer: 1, is_free: 0, trade_type: 'sale', items_commend: 0, image_names: names, items_video: '' };
  if (transport === 'app') await apiPostJson('member_personal_store', 'publish_items', params);
  else await call('member_personal_store/publish_items', JSON.stringify({ ra: 1, key: token, params }));
  const ms = performance.now() - started;
  watching = false;
  const heldUp = (${heldUpOf})(frames);
  return { ms, uploads, create: performance.now() - createStarted, heldUp };`;

function printTimeline(label, { uploads, create, longFrames }) {
  const span = ([start, duration]) => `${start.toFixed(0)}–${(start + duration).toFixed(0)}`;
  console.log(
    `${label}:\n  uploads ${uploads.map(span).join(', ')}\n  create ${create.map(span).join(', ')}\n` +
      `  frames over 50 ms ${longFrames.map(span).join(', ') || 'none'}`,
  );
}

/** One listing through the dialog; answers its publish figures and, with the previews shown,
 *  the time to draw them and the web process's memory with them. */
async function dialogRound(app, session, photos, round, { hidePreviews }) {
  const memoryBefore = webProcessMemoryMiB(app.hostPid());
  await (await session.find('.publish-button')).click();
  await session.waitUntil(formLoaded);
  await typeInto(session, '.publish-title', `bench dialog ${round}`);
  await typeInto(session, '.publish-description', 'nine photos');
  await typeInto(session, '.publish-price', '1');
  const categoryId = (await chooseLeafCategory(session)).at(-1);
  // For a look at what the page's drawing costs: TAMWICK_BENCH_EXTRA_CSS='.modal-backdrop {
  // backdrop-filter: none !important }' adds that style sheet to the page for the whole run.
  if (process.env.TAMWICK_BENCH_EXTRA_CSS) {
    await session.execute(
      `if (!document.getElementById('bench-extra')) { const s = document.createElement('style'); s.id = 'bench-extra'; s.textContent = arguments[0]; document.head.append(s); }`,
      process.env.TAMWICK_BENCH_EXTRA_CSS,
    );
  }
  await session.execute(
    `document.getElementById('bench-hide-previews')?.remove();
     if (arguments[0]) {
       const style = document.createElement('style');
       style.id = 'bench-hide-previews';
       style.textContent = '.publish-photo-grid { display: none !important; }';
       document.head.append(style);
     }
     document.querySelector('.publish-photo-input').addEventListener(
       'change', () => { window.__benchPhotosChosenAt = performance.now(); }, { capture: true, once: true });`,
    hidePreviews,
  );
  await (await session.find('.publish-photo-input')).type(photos.join('\n'));
  let drawMs = null;
  let drawHeldUp = null;
  let memory = null;
  let webProcesses = null;
  if (hidePreviews) {
    await session.waitUntil(`document.querySelectorAll('.publish-photo-grid img').length === 9`, { timeout: 30000 });
  } else {
    const drawn = await session.executeAsync(previewsDrawn);
    if (!drawn.ok) throw new Error(`previews: ${drawn.error}`);
    drawMs = drawn.value.ms;
    drawHeldUp = drawn.value.heldUp;
    memory = webProcessMemoryMiB(app.hostPid());
    webProcesses = webProcessCount(app.hostPid());
  }
  await session.waitUntil(`${formState}.submitEnabled`, { timeout: 30000 });
  const answer = await session.executeAsync(publishThroughDialog);
  if (!answer.ok) throw new Error(`dialog: ${answer.error}`);
  if (PRINT_TIMELINE)
    printTimeline(`dialog round ${round}${hidePreviews ? ', previews hidden' : ''}`, answer.value.timeline);
  await session.execute(`document.getElementById('bench-hide-previews')?.remove();`);
  // After the publish the dialog has closed; a moment later, what the page let go of is gone.
  const memoryClosed = webProcessMemoryMiB(app.hostPid());
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const memoryLater = webProcessMemoryMiB(app.hostPid());
  return {
    ...answer.value,
    drawMs,
    drawHeldUp,
    memory,
    webProcesses,
    memoryBefore,
    memoryClosed,
    memoryLater,
    categoryId,
  };
}

/** Every figure of one app: the dialog with its previews shown and hidden, and the bare loops. */
async function measure(app, session, photos, token) {
  const shown = [];
  const hidden = [];
  let categoryId = '';
  for (let round = 0; round <= ROUNDS; round += 1) {
    // The first round of each warms up.
    const withPreviews = await dialogRound(app, session, photos, round, { hidePreviews: false });
    const withoutPreviews = await dialogRound(app, session, photos, round, { hidePreviews: true });
    categoryId = withPreviews.categoryId;
    if (round > 0) {
      shown.push(withPreviews);
      hidden.push(withoutPreviews);
    }
  }

  await session.execute(
    `document.querySelector('#bench-photos')?.remove();
     const input = document.createElement('input');
     input.type = 'file'; input.multiple = true; input.id = 'bench-photos';
     document.body.append(input);`,
  );
  await (await session.find('#bench-photos')).type(photos.join('\n'));
  await session.waitUntil(`document.querySelector('#bench-photos').files.length === 9`);
  const loops = { host: [], app: [], webview: [] };
  for (let round = 0; round <= ROUNDS; round += 1) {
    for (const transport of Object.keys(loops)) {
      const answer = await session.executeAsync(
        publishThroughFetch,
        SANDBOX_ORIGIN,
        token,
        categoryId,
        transport,
        WATCH_LOOP_FRAMES,
      );
      if (!answer.ok) throw new Error(`${transport} fetch: ${answer.error}`);
      if (round > 0) loops[transport].push(answer.value);
    }
  }
  await session.execute(`document.querySelector('#bench-photos')?.remove();`);
  const of = (rounds, key) => median(rounds.map((entry) => entry[key]));
  // Each upload's median over the rounds, in order, and the create call's.
  const perUpload = (rounds) =>
    rounds[0].uploads.length === 0
      ? null
      : rounds[0].uploads.map((_, index) => median(rounds.map((entry) => entry.uploads[index])));
  const createOf = (rounds) => (rounds[0].create === null ? null : median(rounds.map((entry) => entry.create)));
  return {
    dialogUploads: perUpload(shown),
    dialogCreate: createOf(shown),
    loopUploads: perUpload(loops.host),
    loopCreate: createOf(loops.host),
    appUploads: perUpload(loops.app),
    appCreate: createOf(loops.app),
    memoryBefore: of(shown, 'memoryBefore'),
    memoryClosed: of(shown, 'memoryClosed'),
    memoryLater: of(shown, 'memoryLater'),
    dialog: of(shown, 'ms'),
    hidden: of(hidden, 'ms'),
    longestFrame: of(shown, 'longestFrame'),
    heldUp: of(shown, 'heldUp'),
    hiddenHeldUp: of(hidden, 'heldUp'),
    drawMs: of(shown, 'drawMs'),
    drawHeldUp: of(shown, 'drawHeldUp'),
    webProcesses: Math.max(...shown.map((entry) => entry.webProcesses)),
    memory: of(shown, 'memory'),
    loopHeldUp: of(loops.host, 'heldUp'),
    appHeldUp: of(loops.app, 'heldUp'),
    host: of(loops.host, 'ms'),
    app: of(loops.app, 'ms'),
    webview: of(loops.webview, 'ms'),
  };
}

function report(label, figures, megabytes) {
  const f = (value) => value.toFixed(0);
  const uploads = (list) =>
    list === null
      ? '(not measured by this build)'
      : `${list.map(f).join(' ')} ms (sum ${f(list.reduce((a, b) => a + b, 0))})`;
  console.log(
    `${label}: publish a listing with 9 photos (${megabytes.toFixed(1)} MB), medians of ${ROUNDS}:\n` +
      `  in the window (the dialog) ${f(figures.dialog)} ms, the same calls alone (bare loop through hostFetch) ` +
      `${f(figures.host)} ms: ${(figures.dialog / figures.host).toFixed(2)} times; through the web view's fetch ` +
      `${f(figures.webview)} ms; through the app's service client (apiUpload) ${f(figures.app)} ms\n` +
      `  the dialog with its previews hidden ${f(figures.hidden)} ms; page thread held up while publishing ` +
      `${f(figures.heldUp)} ms (previews hidden ${f(figures.hiddenHeldUp)} ms), longest frame ${f(figures.longestFrame)} ms\n` +
      `  photos chosen to previews drawn ${f(figures.drawMs)} ms (page thread held up ${f(figures.drawHeldUp)} ms); ` +
      `web process ${f(figures.memory)} MiB with the previews shown (web processes counted: ${figures.webProcesses})\n` +
      `  web process ${f(figures.memoryBefore)} MiB before the dialog opened, ${f(figures.memoryClosed)} MiB as it closed ` +
      `after publishing, ${f(figures.memoryLater)} MiB 3 s later\n` +
      `  each upload, bare loop: ${uploads(figures.loopUploads)}; create ${f(figures.loopCreate)} ms` +
      `${WATCH_LOOP_FRAMES ? `; page thread held up ${f(figures.loopHeldUp)} ms (frames watched)` : ''}\n` +
      `  each upload, bare loop through the service client: ${uploads(figures.appUploads)}; create ${f(figures.appCreate)} ms` +
      `${WATCH_LOOP_FRAMES ? `; page thread held up ${f(figures.appHeldUp)} ms (frames watched)` : ''}\n` +
      `  each upload, the dialog: ${uploads(figures.dialogUploads)}; create ${figures.dialogCreate === null ? '(not measured by this build)' : `${f(figures.dialogCreate)} ms`}`,
  );
}

const beforeBuild = process.env.TAMWICK_BENCH_BEFORE;
const apps = beforeBuild
  ? [
      ['before', path.join(path.resolve(beforeBuild), 'tamwick-desktop')],
      ['after', desktopBinary],
    ]
  : [['this build', desktopBinary]];

const photos = makePhotos({ jpegs: 9, width: 2304, height: 1728, pattern: 'snow' });
const megabytes = photos.reduce((sum, file) => sum + fs.statSync(file).size, 0) / 1e6;
const app = await startApp({ desktop: true, sandbox: true });
try {
  const measured = [];
  for (const [label, binary] of apps) {
    const session = await app.restart([], { binary });
    // The keyring outlives a restart: sign in only the first time.
    if (measured.length === 0) await signInSeededMember(session, app.sandbox);
    else await session.waitUntil(`${footerIdLine} === 'ID ${SEEDED_MEMBER_ID}'`, { timeout: 10000 });
    const stored = await invokeFromPage(session, 'load_auth_session');
    const token = JSON.parse(stored.value).token;
    const figures = await measure(app, session, photos, token);
    report(`${label} (${path.relative(process.cwd(), binary) || binary})`, figures, megabytes);
    measured.push(figures);
  }
  if (measured.length === 2) {
    const [before, after] = measured;
    console.log(
      `after against before: in the window ${(after.dialog / before.dialog).toFixed(2)}, the calls alone ` +
        `${(after.host / before.host).toFixed(2)}, in the window against the calls alone ` +
        `${(before.dialog / before.host).toFixed(2)} → ${(after.dialog / after.host).toFixed(2)}`,
    );
  }
} finally {
  await app.stop();
  for (const file of photos) fs.rmSync(file, { force: true });
}
