#include "core/memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace core {

void tune_memory_for_batches() {
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
    // Kept up to 512 MiB free at the top of the heap; blocks below 32 MiB (the
    // allocator's own upper bound for its adaptive threshold) come from the heap too,
    // so that they are reused by the next file rather than mapped afresh.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
#endif
}

void release_unused_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace core
