// Speed report for the chat, run by hand after `make` (`npm run bench:chat` in web/): one message
// through the WebAssembly core as the desk's main thread sends it (JSON request, parse, answer),
// for each typical text of bench/data/strategy_texts.txt and for a 50,000-character message.
// The desk's budget is 20 ms per message.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const root = path.resolve(web, '..');
const REPS = Number(process.env.REPS ?? 20);

const gen = path.join(web, 'src', 'engine', 'generated');
const create = (await import(pathToFileURL(path.join(gen, 'lodrin-engine.mjs')).href)).default;
const m = await create({ wasmBinary: fs.readFileSync(path.join(gen, 'lodrin-engine.wasm')) });
const call = (op, args = {}) => {
  const text = JSON.stringify({ op, ...args });
  const size = m.lengthBytesUTF8(text) + 1;
  const p = m._malloc(size);
  m.stringToUTF8(text, p, size);
  try {
    const reply = JSON.parse(m.UTF8ToString(m._lodrin_call(p)));
    if ('error' in reply) throw new Error(reply.error);
    return reply.ok;
  } finally {
    m._free(p);
  }
};

const cfg = call('clearedConfig');
const texts = fs.readFileSync(path.join(root, 'bench', 'data', 'strategy_texts.txt'), 'utf8').split('\n').filter(Boolean);
let longText = '';
while (longText.length < 50_000) longText += 'lorem ipsum 12,5 ema dolor stop sit 7x amet 1h trend ';

/**
 * Milliseconds of each of REPS sends of one message, as CPU time of this process: on a shared,
 * busy machine the wall time mostly measures how long the scheduler kept the process waiting.
 */
function times(text) {
  call('parseStrategyText', { text, cfg, first: true }); // first use compiles the patterns
  const out = [];
  for (let i = 0; i < REPS; i++) {
    const t0 = process.cpuUsage();
    call('parseStrategyText', { text, cfg, first: true });
    const d = process.cpuUsage(t0);
    out.push((d.user + d.system) / 1000);
  }
  return out.sort((a, b) => a - b);
}
const at = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const typical = texts.flatMap(times).sort((a, b) => a - b);
const long = times(longText);
console.log(
  `typische Nachricht: Median ${at(typical, 0.5).toFixed(3)} ms, 95 % ${at(typical, 0.95).toFixed(3)} ms, ` +
    `langsamste ${typical.at(-1).toFixed(1)} ms (${texts.length} Texte × ${REPS})`,
);
console.log(`50.000 Zeichen: Median ${at(long, 0.5).toFixed(1)} ms, langsamste ${long.at(-1).toFixed(1)} ms`);
console.log(at(typical, 0.95) <= 20 ? 'Budget 20 ms je Nachricht eingehalten' : 'Budget 20 ms je Nachricht ÜBERSCHRITTEN');
