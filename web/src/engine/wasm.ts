import createModule from './generated/lodrin-engine.mjs';
import type { BaseSeries } from './types';

/** The raw Emscripten module: the JSON bridge and the byte-level series decoder. */
interface RawModule {
  HEAPU8: Uint8Array;
  /** Exported by the threaded variant, whose memory another thread may grow (HEAPU8 then lags). */
  wasmMemory?: WebAssembly.Memory;
  _malloc(size: number): number;
  _free(ptr: number): void;
  _lodrin_call(request: number): number;
  _lodrin_decode_v5m1(base: number, bytes: number, size: number): number;
  UTF8ToString(ptr: number): string;
  stringToUTF8(text: string, ptr: number, maxBytes: number): void;
  lengthBytesUTF8(text: string): number;
  /** Called by a running search after each backtest (done, planned so far). */
  onSearchProgress?: (done: number, total: number) => void;
}

export interface EngineModuleOptions {
  /** The .wasm bytes; required under Node, where the loader cannot fetch a file path. */
  wasmBinary?: ArrayBuffer | Uint8Array;
}

/** An Emscripten module factory: the plain core, or the threaded one (research worker). */
export type ModuleFactory = (options: object) => Promise<unknown>;

const BASE_CODES: Record<BaseSeries, number> = { '4h': 0, '5m': 1, '1m': 2 };

/** An error raised by the core; `message` is the German text the user sees. */
export class EngineError extends Error {}

/**
 * One instance of the core compiled to WebAssembly. Every call is synchronous once loaded:
 * JSON in, JSON out; a core failure becomes an EngineError with the core's message.
 */
export class EngineModule {
  /**
   * @param threads what a search in this instance may run on (1 for the plain core; the threaded
   *   one was loaded with threads - 1 workers started ahead).
   */
  private constructor(
    private readonly raw: RawModule,
    readonly threads: number,
  ) {}

  static async load(options: EngineModuleOptions = {}): Promise<EngineModule> {
    const raw = (await createModule(options.wasmBinary ? { wasmBinary: options.wasmBinary } : {})) as RawModule;
    return new EngineModule(raw, 1);
  }

  /**
   * The threaded core from `create` with `threads` threads for its searches: `threads - 1` workers
   * load with the module (a running search blocks the worker that would start more). `settings`
   * go to the factory as they are (where its files are, the .wasm bytes).
   */
  static async loadThreaded(create: ModuleFactory, threads: number, settings: object = {}): Promise<EngineModule> {
    const raw = (await create({ ...settings, pthreadPoolSize: threads - 1 })) as RawModule;
    return new EngineModule(raw, threads);
  }

  /** The module's memory as it is now (another thread may have grown it since HEAPU8 was taken). */
  private heap(): ArrayBufferLike {
    return this.raw.wasmMemory?.buffer ?? this.raw.HEAPU8.buffer;
  }

  call<T>(op: string, args: object = {}): T {
    const text = JSON.stringify({ op, ...args });
    const size = this.raw.lengthBytesUTF8(text) + 1;
    const ptr = this.raw._malloc(size);
    try {
      this.raw.stringToUTF8(text, ptr, size);
      return this.answer<T>(this.raw._lodrin_call(ptr));
    } finally {
      this.raw._free(ptr);
    }
  }

  /** Receives the progress of searches that run in this instance (null: nobody listens). */
  onSearchProgress(listener: ((done: number, total: number) => void) | null): void {
    this.raw.onSearchProgress = listener ?? undefined;
  }

  /** `call` with `values` copied into the module's memory and passed as args[key] = {ptr, length}. */
  callWithDoubles<T>(op: string, args: object, key: string, values: Float64Array, length: number): T {
    const ptr = this.raw._malloc(Math.max(8, values.byteLength));
    try {
      new Float64Array(this.heap(), ptr, values.length).set(values);
      return this.call<T>(op, { ...args, [key]: { ptr, length } });
    } finally {
      this.raw._free(ptr);
    }
  }

  /** A copy of `count` doubles the module wrote at `ptr` (read at once: the next call may reuse them). */
  doubles(ptr: number, count: number): Float64Array {
    return new Float64Array(this.heap(), ptr, count).slice();
  }

  /** Decodes a V5M1 file (already decompressed) into the registry's base series. */
  decodeSeries(base: BaseSeries, bytes: Uint8Array): { length: number } {
    const ptr = this.raw._malloc(Math.max(1, bytes.length));
    try {
      new Uint8Array(this.heap()).set(bytes, ptr);
      return this.answer(this.raw._lodrin_decode_v5m1(BASE_CODES[base], ptr, bytes.length));
    } finally {
      this.raw._free(ptr);
    }
  }

  private answer<T>(ptr: number): T {
    const reply = JSON.parse(this.raw.UTF8ToString(ptr)) as { ok?: T; error?: string };
    if (reply.error !== undefined) throw new EngineError(reply.error);
    return reply.ok as T;
  }
}
