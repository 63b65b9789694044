#pragma once

#include <cstddef>

namespace tavlin {

// Keeps large freed blocks in the heap for the next allocation of their size, instead of giving them back
// to the system. By default the allocator maps every block above a threshold (at most 32 MB) afresh and
// unmaps it when it is freed, so a repeated indicator call over a million candles, whose results are tens
// of megabytes, touches every page of them as new memory again: a page fault per 4 KB.
//
// What it costs: up to KeptFreeBytes of freed memory stay with the process after a large computation
// (the heap is only trimmed beyond that), and blocks up to BlockLimitBytes come from the heap, where a
// long-lived small block above them can hold their room until the heap is trimmed past it.
class LargeBlockHeap {
public:
    // Blocks up to this size come from the heap; larger ones are still mapped and unmapped on their own.
    static constexpr std::size_t BlockLimitBytes = std::size_t{256} << 20;
    // Free room at the top of the heap that is kept rather than returned.
    static constexpr std::size_t KeptFreeBytes = std::size_t{256} << 20;

    // Applies the settings once per process, best before the first large allocation; later calls only
    // report. False where the allocator has no such settings (or ignores them, as AddressSanitizer's does).
    static bool Install();
};

}  // namespace tavlin
