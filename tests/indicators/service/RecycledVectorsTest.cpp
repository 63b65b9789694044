#include "indicators/service/RecycledVectors.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace tavlin::detail {
namespace {

// Each test its own element type, so that no test sees another's kept vectors.
template <int Tag>
struct Slot {
    double value[2] = {0, 0};
};

TEST(RecycledVectors, AGivenVectorsRoomIsTakenAgainEmpty) {
    using Pool = RecycledVectors<Slot<1>>;
    std::vector<Slot<1>> first = Pool::Take(100'000);
    ASSERT_GE(first.capacity(), 100'000u);
    EXPECT_TRUE(first.empty());
    first.resize(100'000);
    const Slot<1>* room = first.data();
    Pool::Give(std::move(first));

    // The closest fit, with its elements gone; a second taker while it is out gets room of its own.
    std::vector<Slot<1>> again = Pool::Take(90'000);
    EXPECT_EQ(again.data(), room);
    EXPECT_TRUE(again.empty());
    const std::vector<Slot<1>> other = Pool::Take(90'000);
    EXPECT_NE(other.data(), room);
    EXPECT_GE(other.capacity(), 90'000u);
}

TEST(RecycledVectors, FarTooLargeRoomIsKeptForARequestItFits) {
    using Pool = RecycledVectors<Slot<2>>;
    std::vector<Slot<2>> huge = Pool::Take(1'000'000);
    const Slot<2>* hugeRoom = huge.data();
    Pool::Give(std::move(huge));
    // A request of a tenth would tie up ten times its room: it gets a vector of its own.
    const std::vector<Slot<2>> tenth = Pool::Take(100'000);
    EXPECT_NE(tenth.data(), hugeRoom);
    EXPECT_EQ(Pool::Take(600'000).data(), hugeRoom);
}

TEST(RecycledVectors, ASharedVectorGoesBackWhenItsLastOwnerLetsGoOnAnyThread) {
    using Pool = RecycledVectors<Slot<3>>;
    std::vector<Slot<3>> vector = Pool::Take(50'000);
    vector.resize(50'000);
    const Slot<3>* room = vector.data();
    auto shared = Pool::Share(std::move(vector));
    auto second = shared;
    shared.reset();
    EXPECT_EQ(second->data(), room);
    EXPECT_EQ(second->size(), 50'000u);
    std::thread([owned = std::move(second)]() mutable { owned.reset(); }).join();
    EXPECT_EQ(Pool::Take(50'000).data(), room);
}

}  // namespace
}  // namespace tavlin::detail
