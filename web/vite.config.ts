import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The build's date (UTC) as the desk shows it in the header and the Downloads tab.
const buildStamp = new Date().toISOString().slice(0, 10).replaceAll('-', '.');

// Cross-origin isolation, as the launcher sends it: only an isolated page may share memory between
// threads, which the research worker's threaded core needs.
const isolation = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

// Relative asset paths: the launcher serves dist/ from any loopback port, the start page names
// its script and stylesheet as ./assets/….
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss()],
  server: { headers: isolation },
  preview: { headers: isolation },
  define: { __BUILD_STAMP__: JSON.stringify(buildStamp) },
  worker: { format: 'es' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 6000,
    modulePreload: false,
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx', 'test/**/*.test.ts'],
    environment: 'node',
    testTimeout: 120000,
    hookTimeout: 120000,
  },
});
