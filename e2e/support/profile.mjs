// The profile area in the real window: the page's own favourites module, bundled for the page
// so that a test calls it there as the member tools will, through the app's service client and
// the host's fetch.
import path from 'node:path';
import { build } from 'vite';
import { root } from './paths.mjs';
import { SANDBOX_ORIGIN } from './sandbox.mjs';

/** The member whose favourites the sandbox seeds, and the phone they sign in with. */
export const FAVORITES_PHONE = '13500001111';
export const FAVORITES_MEMBER_ID = '10006';

let bundled = null;

/**
 * A script for the page that defines `profileApi` (fetchFavorites, removeFavorite and the
 * client's setApiToken), built from ui/api/profile.ts with the sandbox as the service origin.
 */
export async function profileApiScript() {
  bundled ??= (async () => {
    const ui = path.join(root, 'ui');
    const entry = 'virtual:profile-api';
    const output = await build({
      configFile: false,
      logLevel: 'warn',
      root: ui,
      resolve: { alias: { '@': ui } },
      define: {
        'import.meta.env.VITE_SERVICE_ORIGIN': JSON.stringify(SANDBOX_ORIGIN),
        'process.env.NODE_ENV': JSON.stringify('production'),
      },
      plugins: [
        {
          name: 'profile-api-entry',
          // The library entry arrives resolved against the root.
          resolveId: (id) => (id.endsWith(entry) ? `\0${entry}` : null),
          load: (id) =>
            id === `\0${entry}`
              ? `export { fetchFavorites, removeFavorite } from '@/api/profile';
                 export { setApiToken } from '@/api/ServiceClient';`
              : null,
        },
      ],
      build: {
        write: false,
        minify: false,
        target: 'es2022',
        lib: { entry, formats: ['iife'], name: 'profileApi', fileName: 'profile-api' },
      },
    });
    const [result] = Array.isArray(output) ? output : [output];
    return result.output[0].code;
  })();
  return bundled;
}
