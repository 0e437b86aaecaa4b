// A private D-Bus session bus with gnome-keyring's Secret Service on it, so that the app's
// session vault works against a real credential store without touching the user's own.
import fs from 'node:fs';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { startProcess, waitFor } from './processes.mjs';

/** `home` holds the keyring files; keep it to find the same keyring after a restart. */
export async function startSessionBus(home) {
  const runtimeDir = path.join(home, 'run');
  fs.mkdirSync(runtimeDir, { recursive: true, mode: 0o700 });
  const bus = startProcess('dbus-daemon', ['--session', '--nofork', '--print-address=1']);
  const address = await waitFor(
    () =>
      bus
        .output()
        .split('\n')
        .find((line) => line.startsWith('unix:')),
    {
      what: 'the session bus address',
    },
  );
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: runtimeDir, DBUS_SESSION_BUS_ADDRESS: address.trim() };
  // A keyring password is needed for the login keyring to be created unlocked without a prompt.
  const keyring = spawnSync('gnome-keyring-daemon', ['--unlock', '--components=secrets'], {
    env,
    input: 'tamwick-e2e',
    encoding: 'utf8',
  });
  if (keyring.status !== 0) {
    await bus.stop();
    throw new Error(`gnome-keyring-daemon did not start: ${keyring.stderr}`);
  }
  const keyringPid = Number(/GNOME_KEYRING_PID=(\d+)/.exec(keyring.stdout)?.[1] ?? 0);
  return {
    env,
    async stop() {
      if (keyringPid) {
        try {
          process.kill(keyringPid, 'SIGTERM');
        } catch {
          // already gone
        }
      }
      await bus.stop();
    },
  };
}
