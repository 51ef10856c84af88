import { defineConfig } from 'vitest/config';

// Browser tests: the built app (dist/, or the launcher serving it) in Debian's Chromium.
export default defineConfig({
  // Keep the cache with the other npm files, not beside the tests.
  cacheDir: new URL('../node_modules/.vite-browser', import.meta.url).pathname,
  test: {
    root: new URL('.', import.meta.url).pathname,
    include: ['**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 180_000,
    hookTimeout: 180_000,
  },
});
