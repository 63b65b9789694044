#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "indicators/service/Workspace.h"

namespace tavlin::detail {
namespace {

bool Aligned(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer) % 64 == 0; }

TEST(Workspace, NestedBlocksAreDistinctAlignedAndReusedAfterRelease) {
    // One call's worth of nested blocks; the arena grows to what a call needed at once, after which
    // every call of the same shape gets the same memory.
    struct Addresses {
        std::byte* outer;
        std::byte* inner;
    };
    const auto call = [] {
        Workspace outer(1000);
        Workspace inner(3000);
        EXPECT_TRUE(Aligned(outer.Data()));
        EXPECT_TRUE(Aligned(inner.Data()));
        std::memset(outer.Data(), 1, 1000);
        std::memset(inner.Data(), 2, 3000);
        EXPECT_EQ(outer.Data()[999], std::byte{1});
        return Addresses{outer.Data(), inner.Data()};
    };
    call();
    if (!Workspace::UsesArena()) GTEST_SKIP() << "blocks are plain heap allocations under AddressSanitizer";
    const Addresses second = call();
    const Addresses third = call();
    EXPECT_EQ(third.outer, second.outer);
    EXPECT_EQ(third.inner, second.inner);
    EXPECT_EQ(second.inner, second.outer + 1024);
}

TEST(Workspace, BlocksBeyondTheRetainedSizeComeFromTheHeap) {
    Workspace small(64);
    Workspace huge(Workspace::kRetainedBytes + 1);
    ASSERT_NE(huge.Data(), nullptr);
    EXPECT_TRUE(Aligned(huge.Data()));
    huge.Data()[Workspace::kRetainedBytes] = std::byte{7};
    Workspace after(64);
    EXPECT_NE(after.Data(), nullptr);
}

TEST(Workspace, MovedBlocksReleaseOnce) {
    Workspace block(128);
    std::byte* data = block.Data();
    Workspace moved(std::move(block));
    EXPECT_EQ(moved.Data(), data);
    EXPECT_EQ(Workspace(0).Data(), nullptr);
}

}  // namespace
}  // namespace tavlin::detail
