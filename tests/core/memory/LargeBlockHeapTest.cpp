#include "core/memory/LargeBlockHeap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <vector>

namespace tavlin::testing {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{48} << 20;  // a million three-value points
constexpr long kPagesPerBlock = static_cast<long>(kBlockBytes / 4096);

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Faults taken while a block is made, filled (every page touched) and freed.
long FaultsOfOneBlock() {
    const long before = MinorFaults();
    {
        std::vector<char> block(kBlockBytes);
        char* data = block.data();
        asm volatile("" : : "r"(data) : "memory");
    }
    return MinorFaults() - before;
}

// The fault a repeated million-candle indicator call used to take on every page of its results: a block far
// above the allocator's own mapping threshold comes back from the heap, already the process's memory.
TEST(LargeBlockHeapTest, AFreedLargeBlockIsReusedWithoutFreshPages) {
    if (!LargeBlockHeap::Install()) GTEST_SKIP() << "The allocator keeps its own thresholds here.";
    EXPECT_TRUE(LargeBlockHeap::Install());  // once per process; a later call only reports
    (void)FaultsOfOneBlock();                // the heap grows to hold it once
    EXPECT_LT(FaultsOfOneBlock(), kPagesPerBlock / 100);
    EXPECT_LT(FaultsOfOneBlock(), kPagesPerBlock / 100);
}

}  // namespace
}  // namespace tavlin::testing
