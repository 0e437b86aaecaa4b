// What a hostile script in the page can try against the real app: calls nested or sized to
// break the host, a mail link that asks the mail client for a file, a proxy of its choosing, and
// a flood of requests configured and never sent. Each is refused or made safe, the host stays
// up, and ordinary calls still answer afterwards.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { invokeFromPage } from '../support/desktop.mjs';
import { waitFor } from '../support/processes.mjs';
import { SANDBOX_ORIGIN } from '../support/sandbox.mjs';

// Posts a call as raw text on the page's side of the bridge, as any script in the page can,
// and answers the host's reply ("1:" or "0:" followed by the answer or the error text).
const rawCall = `
  const [text] = arguments;
  const answer = new Promise((resolve) => {
    document.addEventListener('tamwick-bridge-answer', (event) => {
      if (event.detail.startsWith('9001:')) resolve(event.detail.slice(5));
    });
  });
  document.dispatchEvent(new CustomEvent('tamwick-bridge-call', { detail: '9001:' + text }));
  return await answer;`;

// A call the host answers at once when it is well: the stored session (none yet).
async function hostStillAnswers(session) {
  assert.deepEqual(await invokeFromPage(session, 'load_auth_session'), { ok: true, value: null });
}

withApp({ desktop: true, sandbox: true }, (app) => {
  describe('a hostile page in the real window', () => {
    it('is refused a call nested 100,000 levels deep', async () => {
      const nested = `{"command":"load_auth_session","args":{"a":${'['.repeat(100000)}${']'.repeat(100000)}}}`;
      const answer = await app.session.executeAsync(rawCall, nested);
      assert.equal(answer.ok, true, answer.error);
      assert.equal(answer.value, '0:the call is nested too deeply (over 64 levels)');
      await hostStillAnswers(app.session);
    });

    it('is refused a call larger than the bridge carries', async () => {
      const answer = await app.session.executeAsync(
        `try {
           await window.__TAMWICK_BRIDGE__.invoke('load_auth_session', { blob: 'x'.repeat(161 << 20) });
           return 'answered';
         } catch (error) { return String(error); }`,
      );
      assert.equal(answer.ok, true, answer.error);
      assert.equal(answer.value, 'the call is too large (over 167772160 bytes)');
      await hostStillAnswers(app.session);
    });

    it('cannot attach a file to a mail link or smuggle letters into a telephone link', async () => {
      const mail = await invokeFromPage(app.session, 'plugin:opener|open_url', {
        url: 'mailto:neighbour@example.org?subject=Bike&attach=/home/u/.ssh/id_rsa&ATTACHMENT=%2Fetc%2Fpasswd',
      });
      assert.deepEqual(mail, { ok: true, value: null });
      await waitFor(() => app.openedLinks().some((link) => link.startsWith('mailto:neighbour@example.org')), {
        what: 'the mail link handed to the system',
      });
      assert.deepEqual(
        app.openedLinks().filter((link) => link.startsWith('mailto:')),
        ['mailto:neighbour@example.org?subject=Bike'],
      );

      const phone = await invokeFromPage(app.session, 'plugin:opener|open_url', { url: 'tel:+86138;ext=javascript' });
      assert.equal(phone.ok, false);
      assert.match(phone.error, /^link not opened, .+: tel:\+86138;ext=javascript$/);
      await hostStillAnswers(app.session);
    });

    it('cannot send requests through a proxy of its choosing', async () => {
      const answer = await invokeFromPage(app.session, 'plugin:http|fetch', {
        clientConfig: {
          method: 'GET',
          url: `${SANDBOX_ORIGIN}/v1/desktop_auth/status`,
          headers: [],
          proxy: { all: { url: 'http://127.0.0.1:9' } },
        },
      });
      assert.deepEqual(answer, {
        ok: false,
        error: 'clientConfig.proxy.all is not supported: requests always go straight to the service',
      });
    });

    it('stays up under a flood of requests configured and never sent, and still serves real ones', async () => {
      const flood = await app.session.executeAsync(
        `const invoke = window.__TAMWICK_BRIDGE__.invoke;
         const config = { method: 'GET', url: arguments[0] + '/sandbox/health', headers: [] };
         const ids = await Promise.all(Array.from({ length: 2000 }, () => invoke('plugin:http|fetch', { clientConfig: config })));
         return new Set(ids).size;`,
        SANDBOX_ORIGIN,
      );
      assert.equal(flood.ok, true, flood.error);
      assert.equal(flood.value, 2000);

      // A real request goes through past the flood, frame by frame as the page's client does.
      const real = await app.session.executeAsync(
        `const invoke = window.__TAMWICK_BRIDGE__.invoke;
         const rid = await invoke('plugin:http|fetch', {
           clientConfig: { method: 'GET', url: arguments[0] + '/sandbox/health', headers: [] },
         });
         const head = await invoke('plugin:http|fetch_send', { rid });
         const pieces = [];
         for (;;) {
           const frame = new Uint8Array(await invoke('plugin:http|fetch_read_body', { rid: head.rid }));
           if (frame[frame.length - 1] === 1) break;
           pieces.push(...frame.subarray(0, frame.length - 1));
         }
         return { status: head.status, body: JSON.parse(new TextDecoder().decode(new Uint8Array(pieces))) };`,
        SANDBOX_ORIGIN,
      );
      assert.equal(real.ok, true, real.error);
      assert.equal(real.value.status, 200);
      assert.equal(real.value.body.ok, true);
      await hostStillAnswers(app.session);
    });
  });
});
