#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "core/records/RecordTextBuilder.h"
#include "core/records/ValueEquality.h"

namespace tavlin {
namespace {

// Every record's text writes numbers alike, whichever library the record belongs to.
TEST(RecordTextTest, NumbersReadAlikeInEveryRecord) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(RecordTextBuilder("Sample")
                  .Add("Small", 1e-7)
                  .Add("Big", 1e15)
                  .Add("Up", inf)
                  .Add("Down", -inf)
                  .Add("Unknown", std::numeric_limits<double>::quiet_NaN())
                  .Add("Missing", std::optional<double>())
                  .Add("Flag", true)
                  .Add("At", DateTime::Utc(2024, 1, 2))
                  .Str(),
              "Sample { Small = 1E-07, Big = 1E+15, Up = Infinity, Down = -Infinity, Unknown = NaN, Missing = , "
              "Flag = True, At = 2024-01-02T00:00:00.0000000Z }");
    EXPECT_EQ(RecordTextBuilder("Empty").Str(), "Empty { }");
}

TEST(RecordTextTest, NaNIsTheSameValueAsNaNAndMissingOnlyAsMissing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(SameValue(nan, nan));
    EXPECT_TRUE(SameValue(0.0, -0.0));
    EXPECT_FALSE(SameValue(nan, 1.0));
    EXPECT_TRUE(SameValue(std::optional<double>(), std::optional<double>()));
    EXPECT_FALSE(SameValue(std::optional<double>(), std::optional<double>(0.0)));
    EXPECT_EQ(HashValue(nan), HashValue(-nan));
    EXPECT_EQ(HashValue(0.0), HashValue(-0.0));
}

}  // namespace
}  // namespace tavlin
