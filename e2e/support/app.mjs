// The one set-up of an end-to-end test file. `withApp(needs, body)` starts what the file needs
// before its tests, hands `body` the handle to register them with, and stops everything after
// them, whatever happened in between. A part that cannot start (sandbox, Xvfb, session bus,
// keyring, driver) fails the file; nothing is skipped.
//
//   withApp({ desktop: true, sandbox: true }, (app) => {
//     describe('...', () => { it('...', async () => { await app.session.find(...) }) });
//   });
//
// needs:
//   sandbox: true      the sandbox service on the port the UI was built against (app.sandbox)
//   desktop: true      the real app under Xvfb, with its own session bus and keyring, driven
//                      through WebKitWebDriver: app.session, app.restart(), app.openedLinks()
//   browser: true      the built UI in Debian's Chromium: app.open(hash, options) gives a page
import fs from 'node:fs';
import { after, before } from 'node:test';
import { launchBrowser, openPage } from './browser.mjs';
import { startDesktopEnvironment } from './desktop.mjs';
import { startSandbox } from './sandbox.mjs';
import { serveUi } from './static-server.mjs';

/** Page-side test: the shell shows its five navigation entries. */
export const SHELL_RENDERED = `document.querySelectorAll('.main-nav .nav-item').length === 5`;

/** Waits until the shell has rendered: in a Chromium page, or in the real window's session. */
export function shellReady(view, options = {}) {
  if (typeof view.waitForFunction === 'function') return view.waitForFunction(SHELL_RENDERED, null, options);
  return view.waitUntil(SHELL_RENDERED, options);
}

export class AppUnderTest {
  #needs;
  #stops = [];
  #desktop = null;
  #running = null;
  #browser = null;
  #server = null;

  constructor(needs = {}) {
    this.#needs = needs;
    /** The sandbox's handle (origin, control) when the file asked for it. */
    this.sandbox = null;
  }

  /** Starts the parts in order; if one fails, stops those already running and fails. */
  async start() {
    try {
      if (this.#needs.sandbox) this.sandbox = await this.#started(startSandbox());
      if (this.#needs.desktop) {
        this.#desktop = await this.#started(startDesktopEnvironment());
        this.#stops.push(() => this.#quit());
        await this.restart();
      }
      if (this.#needs.browser) {
        this.#server = await this.#started(serveUi(), (server) => server.close());
        this.#browser = await this.#started(launchBrowser(), (browser) => browser.close());
      }
    } catch (error) {
      await this.stop();
      throw error;
    }
  }

  /** Stops every part, the last started first; all are tried, the first failure is raised. */
  async stop() {
    const failures = [];
    while (this.#stops.length) {
      const stop = this.#stops.pop();
      try {
        await stop();
      } catch (error) {
        failures.push(error);
      }
    }
    if (failures.length) throw failures[0];
  }

  async #started(starting, stop = (part) => part.stop()) {
    const part = await starting;
    this.#stops.push(() => stop(part));
    return part;
  }

  async #quit() {
    const running = this.#running;
    this.#running = null;
    await running?.quit();
  }

  // The real app

  /** The WebDriver session of the running app. */
  get session() {
    if (!this.#running) throw new Error('the app is not running');
    return this.#running.session;
  }

  /** Quits the app, if it runs, and starts it again in the same home: its website data, cookies
   *  and keyring stay. `binary` starts another copy of the app than the build's. Answers the new
   *  session once the shell has rendered. */
  async restart(args = [], { binary } = {}) {
    await this.#quit();
    this.#running = await this.#desktop.launch(args, { binary });
    await shellReady(this.#running.session);
    return this.#running.session;
  }

  /** The process id of the running app itself (not its web processes). */
  hostPid() {
    const dataHome = `XDG_DATA_HOME=${this.#desktop.env.XDG_DATA_HOME}\0`;
    for (const name of fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
      try {
        if (fs.readFileSync(`/proc/${name}/comm`, 'utf8').trim() !== 'tamwick-desktop') continue;
        if (fs.readFileSync(`/proc/${name}/environ`, 'latin1').includes(dataHome)) return Number(name);
      } catch {
        // gone, or not ours to read
      }
    }
    throw new Error('the app process is not running');
  }

  /** What the running app has written to its standard output and error so far. */
  output() {
    if (!this.#running) throw new Error('the app is not running');
    return this.#running.output();
  }

  /** The addresses that the app handed to the system's link handler. */
  openedLinks() {
    return this.#desktop.openedLinks();
  }

  // The UI in Chromium

  /** A fresh page at `hash` (viewport, colour scheme and locale as openPage takes them), once the
   *  shell has rendered; close its `context` when done. */
  async open(hash = '#/', options = {}) {
    const opened = await openPage(this.#browser, `${this.#server.url}/${hash}`, options);
    await shellReady(opened.page);
    return opened;
  }
}

/** Starts an app outside a test file (the benchmarks); call its stop() when done. */
export async function startApp(needs) {
  const app = new AppUnderTest(needs);
  await app.start();
  return app;
}

/** Starts what the test file needs, lets `body` register its tests, stops everything after. */
export function withApp(needs, body) {
  const app = new AppUnderTest(needs);
  before(() => app.start());
  after(() => app.stop());
  body(app);
}
