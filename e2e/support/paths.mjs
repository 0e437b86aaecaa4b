// Where the build puts what the end-to-end tests drive: the build folder is $TAMWICK_BUILD
// (relative to the repository or absolute; `make test BUILD=dir` sets it), build/ by default.
// What the build was configured with is read from its CMake cache.
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const root = fileURLToPath(new URL('../..', import.meta.url));
export const buildDir = path.resolve(root, process.env.TAMWICK_BUILD || 'build');
const cacheFile = path.join(buildDir, 'CMakeCache.txt');

/** The value of `name` in the build's CMake cache; undefined when unset or not configured. */
function cached(name) {
  let cache;
  try {
    cache = fs.readFileSync(cacheFile, 'utf8');
  } catch {
    return undefined;
  }
  const value = new RegExp(`^${name}:[A-Z]+=(.*)$`, 'm').exec(cache)?.[1]?.trim();
  return value || undefined;
}

/** scripts/setup's development material (certificates, updater key) the build was made with. */
export const devDir = cached('TAMWICK_DEV_DIR') ?? path.join(root, 'build', 'dev');
export const uiDist = path.join(buildDir, 'ui-dist');
export const desktopBinary = path.join(buildDir, 'tamwick-desktop');
export const sandboxBinary = path.join(buildDir, 'tamwick-sandbox');
export const sandboxCa = path.join(devDir, 'sandbox-ca.crt');
/** Where scripts/make-update-package leaves the update packages, one directory per version. */
export const updatesDir = path.join(buildDir, 'updates');

/**
 * The service origin the build was configured with (TAMWICK_SERVICE_ORIGIN): the UI and the app
 * talk to it, so the tests' sandbox listens on its port.
 */
export function configuredServiceOrigin() {
  const origin = cached('TAMWICK_SERVICE_ORIGIN');
  if (!origin) throw new Error(`${cacheFile} names no TAMWICK_SERVICE_ORIGIN: run make build first`);
  return origin;
}
