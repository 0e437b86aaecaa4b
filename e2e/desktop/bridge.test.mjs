// The page's road to native code in the real app: the host's HTTP command against the
// sandbox, the scope and permission refusals, and links that open outside the window.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { hostBridgeScript } from '../support/page-modules.mjs';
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
  });
});
