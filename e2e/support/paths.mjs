// Where the build puts what the end-to-end tests drive.
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const root = fileURLToPath(new URL('../..', import.meta.url));
export const buildDir = path.join(root, 'build');
export const devDir = path.join(buildDir, 'dev');
export const uiDist = path.join(buildDir, 'ui-dist');
export const desktopBinary = path.join(buildDir, 'tamwick-desktop');
export const sandboxBinary = path.join(buildDir, 'tamwick-sandbox');
export const sandboxCa = path.join(devDir, 'sandbox-ca.crt');
/** Where scripts/make-update-package leaves the update packages, one directory per version. */
export const updatesDir = path.join(buildDir, 'updates');
