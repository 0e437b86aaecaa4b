// A small W3C WebDriver client for WebKitWebDriver, enough to drive the real app.
import { freePort, startProcess, waitFor } from './processes.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

async function call(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json().catch(() => ({}));
  if (!response.ok) {
    const error = new Error(
      `${method} ${path}: ${json?.value?.error ?? response.status}: ${json?.value?.message ?? ''}`,
    );
    error.webdriver = json?.value?.error;
    throw error;
  }
  return json.value;
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }
  click() {
    return this.session.call('POST', `/element/${this.id}/click`, {});
  }
  type(text) {
    return this.session.call('POST', `/element/${this.id}/value`, { text });
  }
  clear() {
    return this.session.call('POST', `/element/${this.id}/clear`, {});
  }
  text() {
    return this.session.call('GET', `/element/${this.id}/text`);
  }
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }
  call(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }
  title() {
    return this.call('GET', '/title');
  }
  url() {
    return this.call('GET', '/url');
  }
  windowRect() {
    return this.call('GET', '/window/rect');
  }
  setWindowRect(rect) {
    return this.call('POST', '/window/rect', rect);
  }
  refresh() {
    return this.call('POST', '/refresh', {});
  }
  /** Runs `script` (a function body) in the page with `args`; returns its value. */
  execute(script, ...args) {
    return this.call('POST', '/execute/sync', { script, args });
  }
  /** Like execute, for a body that awaits: its resolved value (or rejection text) comes back. */
  executeAsync(script, ...args) {
    const wrapped = `const done = arguments[arguments.length - 1];
      (async () => { ${script} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error?.message ?? error) }));`;
    return this.call('POST', '/execute/async', { script: wrapped, args });
  }
  async find(selector) {
    const value = await this.call('POST', '/element', { using: 'css selector', value: selector });
    return new Element(this, value[ELEMENT]);
  }
  async findAll(selector) {
    const values = await this.call('POST', '/elements', { using: 'css selector', value: selector });
    return values.map((value) => new Element(this, value[ELEMENT]));
  }
  /**
   * Clicks the first match of `selector` after scrolling it into view at once (the app scrolls
   * smoothly, which the driver's own scrolling before a click does not wait for) and once its box
   * has held still over two frames: a dialog that centres itself moves as its content loads, and
   * a click aimed at the old place would land on something else.
   */
  async clickInView(selector) {
    const placed = await this.executeAsync(
      `const element = document.querySelector(arguments[0]);
       element.scrollIntoView({ block: 'center', behavior: 'instant' });
       const box = () => JSON.stringify(element.getBoundingClientRect());
       const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
       for (let last = box(), tries = 0; tries < 60; tries += 1) {
         await frame();
         await frame();
         if (box() === last) return true;
         last = box();
       }
       return false;`,
      selector,
    );
    if (!placed.ok) throw new Error(`${selector}: ${placed.error}`);
    await (await this.find(selector)).click();
  }
  /** Waits until `selector` matches and returns the element. */
  waitFor(selector, options = {}) {
    return waitFor(() => this.find(selector).catch(() => null), { what: selector, ...options });
  }
  /** Waits until the page-side `expression` is truthy and returns its value. */
  waitUntil(expression, options = {}) {
    return waitFor(() => this.execute(`return (${expression});`), { what: expression, ...options });
  }
  // The web view's own alert, confirm and prompt boxes (screens ask through them).
  /** The text of the open box. */
  alertText() {
    return this.call('GET', '/alert/text');
  }
  /** Types an answer into an open prompt. */
  sendAlertText(text) {
    return this.call('POST', '/alert/text', { text });
  }
  acceptAlert() {
    return this.call('POST', '/alert/accept', {});
  }
  dismissAlert() {
    return this.call('POST', '/alert/dismiss', {});
  }
  async screenshot() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }
  close() {
    return call(this.base, 'DELETE', `/session/${this.id}`);
  }
}

/** Starts WebKitWebDriver with `env` (which the app inherits) and opens a session on `binary`. */
export async function startDriverSession(binary, env, args = []) {
  const port = await freePort();
  const driver = startProcess('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env });
  const base = `http://127.0.0.1:${port}`;
  try {
    await waitFor(() => fetch(`${base}/status`).then((r) => r.ok), { what: 'WebKitWebDriver' });
    const value = await call(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
        },
      },
    });
    return { session: new Session(base, value.sessionId), driver };
  } catch (error) {
    await driver.stop();
    throw new Error(`${error.message}\n${driver.output()}`);
  }
}
