// Lays the two intraday candle files into dist/data/, byte for byte (the app decompresses them itself).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const datasets = path.resolve(web, '..', 'datasets');
const out = path.join(web, 'dist', 'data');
fs.mkdirSync(out, { recursive: true });
for (const name of ['btcusdt-5m.bin.gz', 'btcusdt-1m.bin.gz']) {
  const src = path.join(datasets, name);
  if (!fs.existsSync(src)) {
    console.warn(`copy-data: ${name} fehlt in datasets/ – die App lädt diese Auflösung dann nicht.`);
    continue;
  }
  fs.copyFileSync(src, path.join(out, name));
}
