// Every benchmark in this program runs in the memory state of a working desk: output arrays land
// in memory that earlier series freed. Left to its defaults, glibc hands a freed array of several
// megabytes back to the kernel and the next one is faulted in again page by page, a cost that a
// one-shot process pays on every series but the engine, the searches and the browser do not
// (WebAssembly memory never shrinks, and its allocator reuses freed blocks). BM_outputArrayFresh
// keeps the price of a fresh array in view.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

const bool kReusedMemory = [] {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc accepts: arrays up to 4M bars
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::AddCustomContext("memory", "freed arrays reused (mmap threshold 32 MiB, no trim)");
#else
  benchmark::AddCustomContext("memory", "allocator defaults");
#endif
  return true;
}();

}  // namespace
