// Serves the built desk for a browser test: the launcher's headless mode when it has been built,
// else a static server over web/dist.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const repoDir = path.resolve(webDir, '..');

export interface ServedApp {
  url: string;
  via: 'launcher' | 'static';
  close(): Promise<void>;
}

async function viaLauncher(binary: string): Promise<ServedApp | null> {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const url = await new Promise<string | null>((resolve) => {
    let out = '';
    const timer = setTimeout(() => resolve(null), 15_000);
    const onData = (chunk: Buffer) => {
      out += chunk.toString();
      const m = /Lodrin läuft auf (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', () => {
      clearTimeout(timer);
      resolve(null);
    });
  });
  const close = () =>
    new Promise<void>((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    });
  if (!url) {
    await close();
    return null;
  }
  return { url, via: 'launcher', close };
}

export async function serveApp(): Promise<ServedApp> {
  const launcher = path.join(repoDir, 'build', 'lodrin');
  if (fs.existsSync(launcher)) {
    const served = await viaLauncher(launcher);
    if (served) return served;
  }
  const dist = path.join(webDir, 'dist');
  if (!fs.existsSync(path.join(dist, 'index.html'))) throw new Error('web/dist fehlt: erst `npm run build`.');
  const { serveDist } = (await import(path.join(webDir, 'scripts', 'serve-dist.mjs'))) as {
    serveDist(dir: string): Promise<{ url: string; close(): Promise<void> }>;
  };
  const served = await serveDist(dist);
  return { ...served, via: 'static' };
}
