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
    rolldownOptions: { output: { codeSplitting: false } },
  },
  test: {
    root: fileURLToPath(new URL('./ui', import.meta.url)),
    environment: 'happy-dom',
    include: ['tests/**/*.test.ts'],
  },
});
