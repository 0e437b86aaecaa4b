// The real tamwick-desktop under Xvfb, driven through WebKitWebDriver, with its own home
// (website data, cookies) and its own Secret Service. Reuse `home` to restart the same app.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { desktopBinary } from './paths.mjs';
import { startSessionBus } from './session-bus.mjs';
import { startXvfb } from './xvfb.mjs';
import { startDriverSession } from './webdriver.mjs';
import { waitFor } from './processes.mjs';

/** The ids of the processes that `pid` started. */
function childrenOf(pid) {
  try {
    return fs
      .readdirSync(`/proc/${pid}/task`)
      .flatMap((task) => fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/))
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

/** Whether `pid` still runs (a process that has ended but is not yet reaped does not). */
function running(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

/** Ends `pid` if it still runs: SIGTERM, then SIGKILL after five seconds. */
async function endProcess(pid) {
  const signal = (name) => {
    try {
      process.kill(pid, name);
    } catch {
      // gone in the meantime
    }
  };
  if (!running(pid)) return;
  signal('SIGTERM');
  try {
    await waitFor(() => !running(pid), { timeout: 5000, what: `process ${pid} to end` });
  } catch {
    signal('SIGKILL');
    await waitFor(() => !running(pid), { timeout: 5000, what: `process ${pid} to end after SIGKILL` });
  }
}

/** Display, session bus and keyring shared by every launch of one test file. */
export async function startDesktopEnvironment() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tamwick-home-'));
  let xvfb;
  let bus;
  try {
    xvfb = await startXvfb();
    bus = await startSessionBus(home);
  } catch (error) {
    await xvfb?.stop();
    fs.rmSync(home, { recursive: true, force: true });
    throw error;
  }
  // Links handed to the system open in a recording handler of the test's own, never in a
  // real browser: the file `opened` collects the addresses.
  const opened = path.join(home, 'opened');
  const applications = path.join(home, '.local', 'share', 'applications');
  fs.mkdirSync(applications, { recursive: true });
  const recorder = path.join(home, 'record-link');
  fs.writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  fs.writeFileSync(
    path.join(applications, 'tamwick-test-opener.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n',
  );
  fs.mkdirSync(path.join(home, '.config'), { recursive: true });
  fs.writeFileSync(
    path.join(home, '.config', 'mimeapps.list'),
    '[Default Applications]\n' +
      ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}=tamwick-test-opener.desktop\n`).join(''),
  );
  const env = {
    ...bus.env,
    DISPLAY: xvfb.display,
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    GDK_BACKEND: 'x11',
    LANG: 'C.UTF-8',
  };
  return {
    home,
    env,
    dataDir: path.join(env.XDG_DATA_HOME, 'com.tamwick.desktop'),
    /** The addresses that the app handed to the system's link handler. */
    openedLinks: () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
    /** Opens the app (by default the build's; `binary` names another copy); the answer's
     *  `session` drives it, `output()` is what the driver and the app wrote (the app inherits
     *  the driver's output), `quit()` closes it. */
    async launch(args = [], { binary = desktopBinary } = {}) {
      let started;
      try {
        started = await startDriverSession(binary, env, args);
      } catch (error) {
        const gone = xvfb.gone();
        throw gone ? new Error(`${error.message}\nthe test display is gone: ${gone}`) : error;
      }
      const { session, driver } = started;
      const appProcesses = childrenOf(driver.child.pid);
      return {
        session,
        output: () => driver.output(),
        async quit() {
          await session.close().catch(() => {});
          await driver.stop();
          // An app that replaced its own program (an installed update) is no longer the one the
          // session knew, and the driver leaves it running: end it by its process id.
          await Promise.all(appProcesses.map((pid) => endProcess(pid)));
        },
      };
    },
    async stop() {
      await bus.stop();
      await xvfb.stop();
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

/** Runs a host command from the page; resolves to {ok, value} or {ok: false, error}. */
export function invokeFromPage(session, command, args = {}) {
  return session.executeAsync(
    `return await window.__TAMWICK_BRIDGE__.invoke(arguments[0], arguments[1]);`,
    command,
    args,
  );
}
