// Compiles the core and the bridge in wasm/ to WebAssembly with Emscripten, incrementally: one
// object per source under build/wasm/, recompiled only when the source or a header it includes
// changed. Output (not committed): src/engine/generated/lodrin-engine.{mjs,wasm}, the module every
// worker runs, and lodrin-engine-mt.{mjs,wasm,worker.js}, the same core with threads, which the
// research worker runs when the page is cross-origin isolated.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const root = path.resolve(web, '..');
const work = path.join(root, 'build', 'wasm');
const includeDir = path.join(work, 'include');
const outDir = path.join(web, 'src', 'engine', 'generated');

// Checkouts on one machine share compiled objects through ccache when it is there (paths relative
// to the checkout, so the cache hits across them).
const env = { ...process.env, NODE_PATH: '/usr/share/nodejs', CCACHE_BASEDIR: root, CCACHE_NOHASHDIR: '1' };
const ccache = (process.env.PATH ?? '').split(path.delimiter).some((d) => d && fs.existsSync(path.join(d, 'ccache')));
// Native WebAssembly exceptions: with JavaScript-emulated ones every call that may throw leaves the
// module through an invoke_* trampoline, which made JSON parsing and the catalog several times slower.
const baseCompileFlags = ['-std=c++20', '-O3', '-msimd128', '-fwasm-exceptions', '-ffp-contract=off', `-I${root}`, `-I${includeDir}`];
const baseLinkFlags = [
  '-O3',
  '-fwasm-exceptions',
  '-sMODULARIZE=1',
  '-sEXPORT_ES6=1',
  '-sEXPORT_NAME=createLodrinEngine',
  '-sENVIRONMENT=web,worker',
  '-sALLOW_MEMORY_GROWTH=1',
  '-sINITIAL_MEMORY=67108864',
  '-sMAXIMUM_MEMORY=2147483648',
  '-sEXPORTED_FUNCTIONS=_lodrin_call,_lodrin_decode_v5m1,_malloc,_free',
  '-sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8',
];

// The threaded variant: every object compiled with -pthread (atomics and shared memory). Its
// workers are started while the module loads (pthreadPoolSize, set by the page: the threads a
// search uses minus the research worker's own), because a search blocks the worker that would
// have to start them. Growing shared memory costs only JavaScript's views of it, which are
// re-taken after a growth; the core's own code runs as fast.
const variants = [
  { name: 'lodrin-engine', compileFlags: baseCompileFlags, linkFlags: baseLinkFlags },
  {
    name: 'lodrin-engine-mt',
    compileFlags: [...baseCompileFlags, '-pthread'],
    linkFlags: [
      ...baseLinkFlags.map((f) => (f.startsWith('-sENVIRONMENT=') ? '-sENVIRONMENT=web,worker,node' : f)),
      '-pthread',
      '-Wno-pthreads-mem-growth',
      '-sPTHREAD_POOL_SIZE=Module.pthreadPoolSize',
      '-sDEFAULT_PTHREAD_STACK_SIZE=2097152',
    ],
  },
];

// Objects are kept per set of compile flags, so a flag change rebuilds everything.
const objDirOf = (flags) => path.join(work, `obj-${crypto.createHash('sha1').update(flags.join(' ')).digest('hex').slice(0, 10)}`);

function walk(dir, out = []) {
  if (!fs.existsSync(dir)) return out;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(p, out);
    else if (entry.name.endsWith('.cpp')) out.push(p);
  }
  return out;
}

const coreSources = walk(path.join(root, 'core')).filter((f) => !f.includes(`${path.sep}core${path.sep}tests${path.sep}`));
const bridgeSources = walk(path.join(root, 'wasm'));

// The built-in 4-hour dataset becomes a generated source, by the same script the native build uses.
const embedScript = path.join(root, 'cmake', 'embed_dataset.cmake');
const datasetCsv = path.join(root, 'datasets', 'btcusdt-4h.csv');
const datasetEnds = path.join(root, 'datasets', 'series-ends.json');
const datasetSource = path.join(work, 'generated', 'builtin_4h_rows.cpp');

const vaultScript = path.join(root, 'cmake', 'embed_vault.cmake');
const vaultJson = path.join(root, 'datasets', 'vault.json');
const vaultSource = path.join(work, 'generated', 'vault_json.cpp');

const mtime = (f) => (fs.existsSync(f) ? fs.statSync(f).mtimeMs : -1);

function objectOf(objDir, src) {
  const rel = path.relative(root, src);
  const name = rel.startsWith('..') || path.isAbsolute(rel) ? path.join('ext', path.basename(src)) : rel;
  return path.join(objDir, name.replace(/\.cpp$/, '.o'));
}

function isStale(src, obj) {
  const objTime = mtime(obj);
  if (objTime < 0) return true;
  const dep = obj.replace(/\.o$/, '.d');
  if (!fs.existsSync(dep)) return true;
  const deps = fs
    .readFileSync(dep, 'utf8')
    .replace(/\\\n/g, ' ')
    .split(/\s+/)
    .slice(1)
    .filter((d) => d && !d.endsWith(':'));
  return [src, ...deps].some((d) => mtime(d) > objTime || mtime(d) < 0);
}

function run(cmd, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, args, { env, stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${cmd} ${args.at(-1)}: exit ${code}`))));
  });
}

// Compiles every stale object of every variant, the jobs shared across variants.
async function compileAll(tasks) {
  const queue = tasks.filter(({ src, obj }) => isStale(src, obj));
  const jobs = Math.max(1, Math.min(Number(process.env.JOBS) || 2, os.cpus().length));
  let failed = null;
  const worker = async () => {
    while (queue.length && !failed) {
      const { src, obj, compileFlags } = queue.shift();
      fs.mkdirSync(path.dirname(obj), { recursive: true });
      console.log(`em++ ${compileFlags.includes('-pthread') ? '-pthread ' : ''}${path.relative(root, src)}`);
      try {
        const args = [...compileFlags, '-MMD', '-MF', obj.replace(/\.o$/, '.d'), '-c', src, '-o', obj];
        await (ccache ? run('ccache', ['em++', ...args]) : run('em++', args));
      } catch (e) {
        failed = e;
      }
    }
  };
  await Promise.all(Array.from({ length: jobs }, worker));
  if (failed) throw failed;
}

async function main() {
  fs.mkdirSync(includeDir, { recursive: true });
  const nlohmann = path.join(includeDir, 'nlohmann');
  if (!fs.existsSync(nlohmann)) fs.symlinkSync('/usr/include/nlohmann', nlohmann);

  fs.mkdirSync(outDir, { recursive: true });
  for (const { name } of variants)
    fs.writeFileSync(
      path.join(outDir, `${name}.d.mts`),
      'declare const createLodrinEngine: (options?: object) => Promise<unknown>;\nexport default createLodrinEngine;\n',
    );

  if (fs.existsSync(embedScript)) {
    if (mtime(datasetSource) < Math.max(mtime(datasetCsv), mtime(datasetEnds), mtime(embedScript))) {
      fs.mkdirSync(path.dirname(datasetSource), { recursive: true });
      await run('cmake', [`-DINPUT=${datasetCsv}`, `-DENDS=${datasetEnds}`, `-DOUTPUT=${datasetSource}`, '-P', embedScript]);
    }
    coreSources.push(datasetSource);
  }

  // The strategy vault likewise, as the JSON text the catalog decodes on first use.
  if (fs.existsSync(vaultScript)) {
    if (mtime(vaultSource) < Math.max(mtime(vaultJson), mtime(vaultScript))) {
      fs.mkdirSync(path.dirname(vaultSource), { recursive: true });
      await run('cmake', [`-DINPUT=${vaultJson}`, `-DOUTPUT=${vaultSource}`, '-P', vaultScript]);
    }
    coreSources.push(vaultSource);
  }

  const sources = [...coreSources, ...bridgeSources];
  await compileAll(
    variants.flatMap((v) => sources.map((src) => ({ src, obj: objectOf(objDirOf(v.compileFlags), src), compileFlags: v.compileFlags }))),
  );
  for (const v of variants) await link(v);
}

async function link({ name, compileFlags, linkFlags }) {
  const objDir = objDirOf(compileFlags);
  const coreObjects = coreSources.map((s) => objectOf(objDir, s));
  const bridgeObjects = bridgeSources.map((s) => objectOf(objDir, s));
  const archive = path.join(objDir, 'liblodrin_core.a');
  const archiveList = path.join(objDir, 'liblodrin_core.list');
  const listText = coreObjects.join('\n');
  const archiveStale =
    !fs.existsSync(archive) ||
    (fs.existsSync(archiveList) ? fs.readFileSync(archiveList, 'utf8') : '') !== listText ||
    coreObjects.some((o) => mtime(o) > mtime(archive));
  if (archiveStale) {
    fs.rmSync(archive, { force: true });
    await run('emar', ['rcs', archive, ...coreObjects]);
    fs.writeFileSync(archiveList, listText);
  }

  const outJs = path.join(outDir, `${name}.mjs`);
  const outWasm = outJs.replace(/\.mjs$/, '.wasm');
  const inputs = [archive, ...bridgeObjects, fileURLToPath(import.meta.url)];
  if (!fs.existsSync(outWasm) || inputs.some((f) => mtime(f) > mtime(outJs))) {
    fs.mkdirSync(outDir, { recursive: true });
    console.log(`em++ -o src/engine/generated/${name}.mjs`);
    await run('em++', [...linkFlags, ...bridgeObjects, archive, '-o', outJs]);
  }
}

main().catch((e) => {
  console.error(`build-wasm: ${e.message}`);
  process.exit(1);
});
