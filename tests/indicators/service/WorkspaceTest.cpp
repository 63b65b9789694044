#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "indicators/service/Workspace.h"

namespace tavlin::detail {
namespace {

bool Aligned(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer) % 64 == 0; }

// Whether the blocks of the given sizes share any byte.
bool Overlap(const Workspace& a, std::size_t aBytes, const Workspace& b, std::size_t bBytes) {
    return a.Data() < b.Data() + bBytes && b.Data() < a.Data() + aBytes;
}

// Assigning a block would release the old one in the middle of the nesting.
static_assert(!std::is_move_assignable_v<Workspace> && !std::is_copy_assignable_v<Workspace>);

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

// A block released before the ones above it stays reserved until they are released: a later block never
// shares memory with a live one.
TEST(Workspace, BlocksReleasedOutOfOrderNeverAlias) {
    {
        Workspace warm(8192);  // the arena holds the blocks below from here on
    }
    auto a = std::make_unique<Workspace>(1024);
    std::optional<Workspace> b(std::in_place, 1024);
    a.reset();  // below b
    Workspace c(1024);
    EXPECT_FALSE(Overlap(c, 1024, *b, 1024));
    std::memset(c.Data(), 3, 1024);
    std::memset(b->Data(), 4, 1024);
    EXPECT_EQ(c.Data()[1023], std::byte{3});
    b.reset();
    Workspace d(1024);
    EXPECT_FALSE(Overlap(c, 1024, d, 1024));
}

// The arena of one thread is moved only by that thread: a block handed back on another one is parked
// for the owner, and its memory lives as long as the block, even past the owner's end.
TEST(Workspace, BlocksReleasedOnAnotherThreadLeaveTheOwnersArenaWhole) {
    std::vector<std::unique_ptr<Workspace>> made;
    std::thread owner([&] {
        { Workspace warm(1 << 16); }
        for (int i = 0; i < 4; ++i) {
            made.push_back(std::make_unique<Workspace>(4096));
            std::memset(made.back()->Data(), i + 1, 4096);
        }
    });
    owner.join();
    // The owner has ended; its blocks are still whole and are released here.
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->Data()[4095], std::byte(i + 1));
    made.clear();

    // A live owner: its blocks released elsewhere while it keeps taking blocks of its own.
    std::unique_ptr<Workspace> shared;
    std::unique_ptr<Workspace> later;
    std::thread first([&] {
        { Workspace warm(1 << 16); }
        shared = std::make_unique<Workspace>(4096);
        std::thread other([&] { shared.reset(); });
        other.join();
        Workspace next(4096);
        later = std::make_unique<Workspace>(4096);
        EXPECT_FALSE(Overlap(next, 4096, *later, 4096));
        std::memset(next.Data(), 5, 4096);
        std::memset(later->Data(), 6, 4096);
        EXPECT_EQ(next.Data()[0], std::byte{5});
    });
    first.join();
    EXPECT_EQ(later->Data()[4095], std::byte{6});
}

}  // namespace
}  // namespace tavlin::detail
