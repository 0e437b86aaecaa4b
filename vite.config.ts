import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { fileURLToPath } from 'node:url';

// The service origin comes from the build (CMake passes TAMWICK_SERVICE_ORIGIN through).
const serviceOrigin = process.env.VITE_SERVICE_ORIGIN ?? 'https://localhost:8443';

export default defineConfig({
  root: fileURLToPath(new URL('./ui', import.meta.url)),
  base: '/',
  plugins: [vue()],
  define: {
    'import.meta.env.VITE_SERVICE_ORIGIN': JSON.stringify(serviceOrigin),
    // Leaner libraries: components are written with <script setup> only, there are no
    // production devtools, and catalog texts are compiled by our own placeholder-only
    // compiler (ui/i18n/plainMessages.ts), so vue-i18n's message compiler and legacy API go.
    __VUE_OPTIONS_API__: 'false',
    __VUE_PROD_DEVTOOLS__: 'false',
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false',
    __VUE_I18N_LEGACY_API__: 'false',
    __VUE_I18N_FULL_INSTALL__: 'false',
    __INTLIFY_PROD_DEVTOOLS__: 'false',
    __INTLIFY_DROP_MESSAGE_COMPILER__: 'true',
  },
  resolve: {
    alias: { '@': fileURLToPath(new URL('./ui', import.meta.url)) },
  },
  build: {
    outDir: fileURLToPath(new URL('./ui/dist', import.meta.url)),
    emptyOutDir: true,
    // One document, one script, one style sheet, the logo and two SVGs: nothing inlined,
    // nothing split, no preload helper.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    target: 'es2022',
    rolldownOptions: {
      output: {
        codeSplitting: false,
        // The single style sheet is named like the script it belongs to.
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith('.css'))
            ? 'assets/index-[hash][extname]'
            : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    root: fileURLToPath(new URL('./ui', import.meta.url)),
    environment: 'happy-dom',
    include: ['tests/**/*.test.ts'],
    // Every test starts outside the host with the module state as at load (tests/support/).
    setupFiles: ['tests/support/setup.ts'],
  },
});
