import createModule from './generated/lodrin-engine.mjs';
import type { BaseSeries } from './types';

/** The raw Emscripten module: the JSON bridge and the byte-level series decoder. */
interface RawModule {
  HEAPU8: Uint8Array;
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

const BASE_CODES: Record<BaseSeries, number> = { '4h': 0, '5m': 1, '1m': 2 };

/** An error raised by the core; `message` is the German text the user sees. */
export class EngineError extends Error {}

/**
 * One instance of the core compiled to WebAssembly. Every call is synchronous once loaded:
 * JSON in, JSON out; a core failure becomes an EngineError with the core's message.
 */
export class EngineModule {
  private constructor(private readonly raw: RawModule) {}

  static async load(options: EngineModuleOptions = {}): Promise<EngineModule> {
    const raw = (await createModule(options.wasmBinary ? { wasmBinary: options.wasmBinary } : {})) as RawModule;
    return new EngineModule(raw);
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
      new Float64Array(this.raw.HEAPU8.buffer, ptr, values.length).set(values);
      return this.call<T>(op, { ...args, [key]: { ptr, length } });
    } finally {
      this.raw._free(ptr);
    }
  }

  /** A copy of `count` doubles the module wrote at `ptr` (read at once: the next call may reuse them). */
  doubles(ptr: number, count: number): Float64Array {
    return new Float64Array(this.raw.HEAPU8.buffer, ptr, count).slice();
  }

  /** Decodes a V5M1 file (already decompressed) into the registry's base series. */
  decodeSeries(base: BaseSeries, bytes: Uint8Array): { length: number } {
    const ptr = this.raw._malloc(Math.max(1, bytes.length));
    try {
      this.raw.HEAPU8.set(bytes, ptr);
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
