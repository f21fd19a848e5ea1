import { defineConfig } from 'vitest/config';

export default defineConfig({
  // Relative asset paths: the same build is served from korvane://app/, from a
  // virtual https origin on Windows and from the loopback serve mode.
  base: './',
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
          setupFiles: ['tests/support/setup.ts'],
          restoreMocks: true,
          // One jsdom per worker instead of one per file: starting jsdom costs
          // seconds here. Tests reset the bridge, storage and the DOM after each.
          isolate: false,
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
