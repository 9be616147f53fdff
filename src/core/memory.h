#pragma once

namespace core {

// Sets the C library's allocator up for a program that formats documents one after
// another. Call once at start, before any thread is started. Does nothing where the
// allocator is not glibc's.
//
// A document's tree is a few hundred thousand small blocks, and the engines add as
// many again between short-lived temporaries. With glibc's defaults, freeing such a
// tree merges its fast-bin blocks over and over (a quarter of the time of the whole
// file went into closing it), and the memory freed at the end of a file is given back
// to the system only to be asked for, and faulted in page by page, by the next file.
// Here fast bins are off (the per-thread cache still serves small blocks), and free
// memory is kept for the next file until release_unused_memory().
void tune_memory_for_batches();

// Gives the memory the allocator keeps free back to the system: call when a batch
// has ended and the program goes on running.
void release_unused_memory();

}  // namespace core
