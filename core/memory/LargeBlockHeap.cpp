#include "core/memory/LargeBlockHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavlin {

bool LargeBlockHeap::Install() {
    static const bool installed = [] {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
        // Setting either value also stops the allocator from moving the thresholds on its own.
        return mallopt(M_MMAP_THRESHOLD, static_cast<int>(BlockLimitBytes)) == 1 &&
               mallopt(M_TRIM_THRESHOLD, static_cast<int>(KeptFreeBytes)) == 1;
#else
        return false;
#endif
    }();
    return installed;
}

}  // namespace tavlin
