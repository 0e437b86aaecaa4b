// Bridge benchmark, in the real window against the sandbox: the page's hostFetch (through the
// host's HTTP commands) beside the web view's own fetch, on the same URLs, in one run:
// per-request time of a small GET, throughput of a 10 MB body, and a 5 MB multipart upload.
// A fourth line reads the same 10 MB body frame by frame, the bridge's way (each frame a script
// message reply, base64) beside each frame as a raw answer of the IPC endpoint, the road it did
// not take for answers; both loops are the same bare loop, with no stream or Response.
// The workloads are /v1 methods: the web view's fetch is cross-origin, and only /v1 answers it.
// hostFetch is the UI's own module, compiled from its source and run in the page.
// Not a test: nothing here passes or fails.
//
//   node bench/bridge.mjs
import { startApp } from '../e2e/support/app.mjs';
import { hostBridgeScript } from '../e2e/support/page-modules.mjs';
import { SANDBOX_ORIGIN } from '../e2e/support/sandbox.mjs';

// Runs `rounds` of one workload with one transport in the page; answers the milliseconds of each.
const workload = `${hostBridgeScript()}
  const [transport, kind, origin, rounds] = arguments;
  const send = transport === 'host' ? hostFetch : (input, init) => fetch(input, init);
  // The body's frames as script message replies (base64 text), posted on the bridge's raw
  // call event as its script does for calls that carry no bytes.
  let nextCall = 1;
  const postMessageCall = (command, args) =>
    new Promise((resolve, reject) => {
      const id = 'bench' + nextCall++;
      const listen = (event) => {
        if (!event.detail.startsWith(id + ':')) return;
        document.removeEventListener('tamwick-bridge-answer', listen);
        const text = event.detail.slice(id.length + 3);
        if (event.detail.charAt(id.length + 1) !== '1') return reject(new Error(text));
        resolve(text.startsWith('{"bytes":"') ? Uint8Array.fromBase64(text.slice(10, -2)) : JSON.parse(text).json);
      };
      document.addEventListener('tamwick-bridge-answer', listen);
      document.dispatchEvent(new CustomEvent('tamwick-bridge-call', { detail: id + ':' + JSON.stringify({ command, args }) }));
    });
  // The same calls posted to the IPC endpoint, whose answers are raw bytes or JSON text.
  const endpointCall = async (command, args) => {
    const response = await fetch('ipc://localhost/call', { method: 'POST', body: JSON.stringify({ command, args }), cache: 'no-store' });
    const type = response.headers.get('content-type') || '';
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await response.arrayBuffer());
    if (type.startsWith('application/json')) return JSON.parse(await response.text());
    throw new Error(await response.text());
  };
  const readFrames = async (call, url) => {
    const rid = await call('plugin:http|fetch', { clientConfig: { method: 'GET', url, headers: [] } });
    const head = await call('plugin:http|fetch_send', { rid });
    let size = 0;
    for (;;) {
      const frame = await call('plugin:http|fetch_read_body', { rid: head.rid });
      if (frame[frame.length - 1] === 1) return size;
      size += frame.length - 1;
    }
  };
  const upload = kind === 'upload' ? new Blob([new Uint8Array(5 * 1024 * 1024).fill(120)]) : null;
  const times = [];
  for (let i = 0; i < rounds; i += 1) {
    const started = performance.now();
    if (kind === 'small') {
      // Ten in a row per round: the page's clock ticks in whole milliseconds.
      for (let j = 0; j < 10; j += 1) {
        const response = await send(origin + '/v1/sandbox_bench/ping');
        await response.text();
      }
    } else if (kind === 'frames') {
      const call = transport === 'messages' ? postMessageCall : endpointCall;
      const size = await readFrames(call, origin + '/v1/sandbox_bench/bytes?size=' + 10 * 1024 * 1024);
      if (size < 10 * 1024 * 1024) throw new Error('short body: ' + size);
    } else if (kind === 'large') {
      // The envelope carries the 10 MB as one text; the body is that and a few bytes more.
      const response = await send(origin + '/v1/sandbox_bench/bytes?size=' + 10 * 1024 * 1024);
      const bytes = await response.arrayBuffer();
      if (bytes.byteLength < 10 * 1024 * 1024) throw new Error('short body: ' + bytes.byteLength);
    } else {
      const form = new FormData();
      form.append('file', upload, 'photo.jpg');
      const response = await send(origin + '/v1/sandbox_bench/bytes', { method: 'POST', body: form });
      const answer = await response.json();
      if (!(answer.data?.received >= 5 * 1024 * 1024)) throw new Error('short upload: ' + JSON.stringify(answer).slice(0, 200));
    }
    times.push((performance.now() - started) / (kind === 'small' ? 10 : 1));
  }
  return times;`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const app = await startApp({ desktop: true, sandbox: true });
try {
  const { session } = app;
  const rate = (ms) => `${(10 / (ms / 1000)).toFixed(1)} MB/s (${ms.toFixed(0)} ms)`;
  const cases = [
    ['small', 'small GET, per request', 15, (ms) => `${ms.toFixed(2)} ms`],
    ['large', '10 MB body', 5, rate],
    ['upload', '5 MB multipart upload', 5, (ms) => `${ms.toFixed(0)} ms`],
    ['frames', '10 MB body frame by frame', 5, rate, ['messages', 'endpoint']],
  ];
  for (const [kind, label, rounds, show, transports = ['host', 'webview']] of cases) {
    const result = {};
    for (const transport of transports) {
      // One warm-up round, then the measured ones.
      const warm = await session.executeAsync(workload, transport, kind, SANDBOX_ORIGIN, 1);
      if (!warm.ok) throw new Error(`${transport} ${kind}: ${warm.error}`);
      const answer = await session.executeAsync(workload, transport, kind, SANDBOX_ORIGIN, rounds);
      if (!answer.ok) throw new Error(`${transport} ${kind}: ${answer.error}`);
      result[transport] = median(answer.value);
    }
    const [first, second] = transports;
    const names = {
      host: 'hostFetch',
      webview: 'web view fetch',
      endpoint: 'endpoint answers',
      messages: 'script message replies',
    };
    console.log(
      `${label}: ${names[first]} ${show(result[first])}, ${names[second]} ${show(result[second])}, time ratio ${(result[first] / result[second]).toFixed(2)}`,
    );
  }
} finally {
  await app.stop();
}
