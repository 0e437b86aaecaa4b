// The page's road to native code in the real app: the host's HTTP command against the
// sandbox, request bodies raw through the IPC endpoint or handed over as a Blob, cancels in the
// middle of an upload and of a download, the scope and permission refusals, and links that open
// outside the window.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { hostBridgeScript } from '../support/page-modules.mjs';
import fs from 'node:fs';
import { waitFor } from '../support/processes.mjs';
import { SANDBOX_ORIGIN } from '../support/sandbox.mjs';

// Performs one request through the host's HTTP commands, frame by frame, as the page's
// client does, and answers the head and the body text.
const fetchThroughHost = `
  const [url, method, body] = arguments;
  const invoke = window.__TAMWICK_BRIDGE__.invoke;
  const data = body === null ? null : Array.from(new TextEncoder().encode(body));
  const headers = body === null ? [] : [['Content-Type', 'application/x-www-form-urlencoded']];
  const rid = await invoke('plugin:http|fetch', { clientConfig: { method, url, headers, data } });
  const head = await invoke('plugin:http|fetch_send', { rid });
  const pieces = [];
  for (;;) {
    const frame = new Uint8Array(await invoke('plugin:http|fetch_read_body', { rid: head.rid }));
    if (frame[frame.length - 1] === 1) break;
    pieces.push(...frame.subarray(0, frame.length - 1));
  }
  return { status: head.status, url: head.url, text: new TextDecoder().decode(new Uint8Array(pieces)) };`;

withApp({ desktop: true, sandbox: true }, (app) => {
  describe('the command bridge in the real window', () => {
    it('carries a service call through the host HTTP client to the sandbox and back', async () => {
      const answer = await app.session.executeAsync(
        fetchThroughHost,
        `${SANDBOX_ORIGIN}/v1/desktop_auth/create`,
        'POST',
        'ra=1&client=macos',
      );
      assert.equal(answer.ok, true, answer.error);
      assert.equal(answer.value.status, 200);
      const envelope = JSON.parse(answer.value.text);
      assert.equal(envelope.code, 0);
      assert.equal(typeof envelope.data.ticket, 'string');
    });

    it('uploads a form with a file through the page hostFetch', async () => {
      const answer = await app.session.executeAsync(
        `${hostBridgeScript()}
         const form = new FormData();
         form.append('ra', '1');
         form.append('file', new File([new Uint8Array(300000).fill(7)], 'Photo.JPG', { type: 'image/jpeg' }));
         const response = await hostFetch(arguments[0] + '/sandbox/bytes', { method: 'POST', body: form });
         return { status: response.status, body: await response.json() };`,
        SANDBOX_ORIGIN,
      );
      assert.equal(answer.ok, true, answer.error);
      assert.equal(answer.value.status, 200);
      const parts = answer.value.body.parts.sort((a, b) => a.name.localeCompare(b.name));
      assert.deepEqual(parts, [
        { name: 'file', filename: 'Photo.JPG', size: 300000 },
        { name: 'ra', filename: '', size: 1 },
      ]);
    });

    it('refuses addresses outside the service origin, and commands the window is not granted', async () => {
      const outside = await app.session.executeAsync(fetchThroughHost, 'https://example.invalid/v1/x/y', 'GET', null);
      assert.equal(outside.ok, false);
      assert.equal(outside.error, 'url not allowed on the configured scope: https://example.invalid/v1/x/y');
      // Commands outside the window's grant, known to the host or not, get the same refusal.
      for (const command of ['plugin:updater|check', 'plugin:clipboard-manager|read_text', 'no_such_command']) {
        const refused = await invokeFromPage(app.session, command);
        assert.equal(refused.ok, false, command);
        // Debug builds add the window and the kind of content in brackets.
        assert.match(refused.error, new RegExp(`^${command.replace(/[|]/g, '\\$&')} not allowed( \\(.*\\))?$`));
      }
      const missingArgument = await invokeFromPage(app.session, 'save_auth_session', {});
      assert.deepEqual(missingArgument, {
        ok: false,
        error: 'save_auth_session: missing required argument sessionJson',
      });
    });

    it('hands a link that opens a new window to the system instead of navigating', async () => {
      const { session } = app;
      const before = await session.url();
      const target = `${SANDBOX_ORIGIN}/sandbox/health?from=link`;
      await session.execute(
        `const a = document.createElement('a');
         a.href = arguments[0]; a.target = '_blank'; a.id = 'outside-link'; a.textContent = 'outside';
         a.style = 'position:fixed;top:8px;left:300px;z-index:9';
         document.body.append(a);`,
        target,
      );
      await (await session.find('#outside-link')).click();
      await waitFor(() => app.openedLinks().includes(target), { what: 'the link handed to the system' });
      assert.equal(await session.url(), before);
    });

    it('cancels a download in the middle of its body and an upload on its way', async () => {
      const download = await app.session.executeAsync(
        `${hostBridgeScript()}
         const abort = new AbortController();
         const response = await hostFetch(arguments[0] + '/v1/sandbox_bench/bytes?size=' + (20 << 20), { signal: abort.signal });
         const reader = response.body.getReader();
         const first = await reader.read();
         abort.abort();
         let outcome = 'read on';
         try {
           for (;;) { if ((await reader.read()).done) break; }
         } catch (error) { outcome = error.message; }
         return { first: first.value.length > 0, outcome };`,
        SANDBOX_ORIGIN,
      );
      assert.equal(download.ok, true, download.error);
      assert.deepEqual(download.value, { first: true, outcome: 'Request cancelled' });

      // The service holds its answer back; the cancel comes once the upload has reached it,
      // while the host still waits for the answer.
      await app.sandbox.control('POST', '/sandbox/fault', { method: 'sandbox_bench/bytes', delay_ms: 20000 });
      await app.sandbox.control('POST', '/sandbox/calls/reset', {});
      try {
        const started = await app.session.executeAsync(
          `${hostBridgeScript()}
           const abort = new AbortController();
           const form = new FormData();
           form.append('file', new Blob([new Uint8Array(8 << 20).fill(3)]), 'big.jpg');
           const sent = hostFetch(arguments[0] + '/v1/sandbox_bench/bytes', { method: 'POST', body: form, signal: abort.signal });
           window.pendingUpload = {
             abort,
             outcome: sent.then(() => 'answered', (error) => String(error.message ?? error)),
           };
           return true;`,
          SANDBOX_ORIGIN,
        );
        assert.equal(started.ok, true, started.error);
        await waitFor(
          async () => (await app.sandbox.control('GET', '/sandbox/calls')).json?.methods?.['sandbox_bench/bytes'] >= 1,
          { what: 'the upload to reach the service' },
        );
        const upload = await app.session.executeAsync(
          `const { abort, outcome } = window.pendingUpload;
           const aborted = performance.now();
           abort.abort();
           const error = await outcome;
           return { error, quick: performance.now() - aborted < 15000 };`,
        );
        assert.equal(upload.ok, true, upload.error);
        assert.deepEqual(upload.value, { error: 'Request cancelled', quick: true });
      } finally {
        await app.sandbox.control('DELETE', '/sandbox/fault');
      }
      assert.deepEqual(await invokeFromPage(app.session, 'load_auth_session'), { ok: true, value: null });
    });

    it('carries a 100 MB upload with the host process memory bounded', async () => {
      const pid = app.hostPid();
      const memory = (field) =>
        Number(new RegExp(`${field}:\\s+(\\d+)`).exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;
      const size = 100 * 1024 * 1024;
      // Raw bytes through the endpoint, and a form whose file the engine hands over.
      const bodies = [
        // The web engine's own copies of the request (about two while it hands the body over)
        // and the host's one, taken as it reads the body; as base64 text inside a script
        // message the body was copied once per encoding and per side on top of those.
        ['bytes', 'new Uint8Array(size).fill(9)', 3.5],
        // The host reads the engine's file of the Blob once.
        [
          'a form',
          '(() => { const form = new FormData(); form.append("file", new Blob([new Uint8Array(size).fill(9)]), "big.jpg"); return form; })()',
          1.5,
        ],
      ];
      for (const [label, body, bound] of bodies) {
        fs.writeFileSync(`/proc/${pid}/clear_refs`, '5'); // the high-water mark starts again here
        const before = memory('VmRSS');
        const answer = await app.session.executeAsync(
          `${hostBridgeScript()}
           const size = arguments[1];
           const body = ${body};
           try {
             const response = await hostFetch(arguments[0] + '/sandbox/bytes', { method: 'POST', body });
             await response.arrayBuffer();
             return 'status ' + response.status;
           } catch (error) { return 'failed: ' + String(error.message ?? error); }`,
          SANDBOX_ORIGIN,
          size,
        );
        assert.equal(answer.ok, true, answer.error);
        // The sandbox takes 32 MiB at most: it refuses the rest, which is not what is measured.
        assert.match(answer.value, /^(status 413|failed: .+)$/, label);
        const grown = memory('VmHWM') - before;
        assert.ok(grown < bound * size, `the host grew by ${(grown / 2 ** 20).toFixed(0)} MiB for 100 MiB of ${label}`);
      }
      assert.deepEqual(await invokeFromPage(app.session, 'load_auth_session'), { ok: true, value: null });
    });

    it('holds a Blob body to its declared size and keeps no file of it', async () => {
      // Posted to the endpoint as the bridge posts a Blob, with sizes the Blob does not have.
      const answer = await app.session.executeAsync(
        `const [origin] = arguments;
         const blob = new Blob(['abc']);
         const post = async (size) => {
           const url = URL.createObjectURL(blob);
           const data = { $blob: url, $size: size };
           const call = { command: 'plugin:http|fetch', args: { clientConfig: { method: 'POST', url: origin + '/sandbox/bytes', headers: [], data } } };
           const sent = fetch('ipc://localhost/call', { method: 'POST', body: JSON.stringify(call) }).then((r) => r.text());
           const link = document.createElement('a');
           link.href = url;
           link.download = '';
           link.click();
           try { return await sent; } finally { URL.revokeObjectURL(url); }
         };
         return [await post(10), await post(2)];`,
        SANDBOX_ORIGIN,
      );
      assert.equal(answer.ok, true, answer.error);
      assert.deepEqual(answer.value, [
        "the call's bytes end early (3 of 10)",
        "the call's bytes run past their declared length of 2",
      ]);
      // The engine wrote each Blob into the host's private folder, which keeps none of them.
      const environ = fs.readFileSync(`/proc/${app.hostPid()}/environ`, 'utf8').split('\0');
      const runtimeDir = environ.find((entry) => entry.startsWith('XDG_RUNTIME_DIR=')).slice('XDG_RUNTIME_DIR='.length);
      const folders = fs.readdirSync(runtimeDir).filter((name) => name.startsWith('tamwick-blobs-'));
      assert.ok(folders.length > 0, 'no private folder was made');
      for (const name of folders) {
        assert.equal(fs.statSync(`${runtimeDir}/${name}`).mode & 0o777, 0o700, name);
        assert.deepEqual(fs.readdirSync(`${runtimeDir}/${name}`), [], name);
      }
    });
  });
});
