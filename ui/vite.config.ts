import { defineConfig } from 'vitest/config';
import { builtinCataloguePlugin } from './scripts/catalogue.mjs';

export default defineConfig({
  // Relative asset paths: the same build is served from korvane://app/, from a
  // virtual https origin on Windows and from the loopback serve mode.
  base: './',
  // The built-in catalogue: catalogue.json beside the build (the core embeds it), and a virtual
  // module for the tests. The page reads the catalogue from the core.
  plugins: [builtinCataloguePlugin()],
  resolve: {
    alias: {
      react: 'preact/compat',
      'react-dom': 'preact/compat',
    },
  },
  oxc: {
    jsx: { runtime: 'automatic', importSource: 'preact' },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Every target web view supports module preload natively.
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
  test: {
    reporters: ['default', './tests/support/summary-reporter.ts'],
    projects: [
      {
        extends: true,
        test: {
          name: 'page',
          environment: 'jsdom',
          include: ['tests/**/*.test.{ts,tsx}'],
          exclude: ['tests/catalogue/**'],
          setupFiles: ['tests/support/setup.ts'],
          restoreMocks: true,
          // One jsdom per worker instead of one per file: starting jsdom costs
          // seconds here. Tests reset the bridge, storage and the DOM after each.
          isolate: false,
        },
      },
      {
        // The catalogue's data and scripts, checked in Node (the PowerShell parser is native).
        extends: true,
        test: {
          name: 'catalogue',
          environment: 'node',
          include: ['tests/catalogue/**/*.test.ts'],
        },
      },
      {
        test: {
          name: 'service',
          environment: 'node',
          root: '../tests/fixtures/service',
          include: ['*.test.mjs'],
        },
      },
    ],
  },
});
