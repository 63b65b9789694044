#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/candles/CandleRetentionTier.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

std::string Codes(const std::vector<TavlinTimeframe>& timeframes) {
    std::string text;
    for (const auto& timeframe : timeframes) text += (text.empty() ? "" : ",") + timeframe.Value();
    return text;
}

TEST(CandleRetentionTierTest, TiersForEveryTimeframe) {
    struct Case {
        const char* requested;
        const char* tiers;
    };
    const Case cases[] = {
        {"1m", "1m"},
        {"5m", "5m,1m"},
        {"10m", "5m,1m"},
        {"15m", "15m,5m,1m"},
        {"30m", "15m,5m,1m"},
        {"1h", "1h,15m,5m,1m"},
        {"2h", "1h,15m,5m,1m"},
        {"4h", "1h,15m,5m,1m"},
        {"6h", "1h,15m,5m,1m"},
        {"8h", "1h,15m,5m,1m"},
        {"12h", "1h,15m,5m,1m"},
        {"1d", "1d,1h,15m,5m,1m"},
        {"2d", "1d,1h,15m,5m,1m"},
        {"3d", "1d,1h,15m,5m,1m"},
        {"1w", "1d,1h,15m,5m,1m"},
        {"2w", "1d,1h,15m,5m,1m"},
        {"1M", "1d,1h,15m,5m,1m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Codes(CandleRetentionTier::TiersFor(TavlinTimeframe(c.requested))), c.tiers) << c.requested;
    }
    EXPECT_THROW(CandleRetentionTier::TiersFor(TavlinTimeframe("7m")), InvalidOperationError);
}

TEST(CandleRetentionTierTest, DefaultsTextAndEquality) {
    const auto& defaults = CandleRetentionTier::Defaults();
    ASSERT_EQ(defaults.size(), 5u);
    EXPECT_EQ(defaults[0].ToString(), "1m (max age: 7d)");
    EXPECT_EQ(defaults[3].ToString(), "1h (max age: 1825d)");
    EXPECT_EQ(defaults[4].ToString(), "1d (max age: 10675199d)");
    EXPECT_EQ(defaults[4].MaxAge, TimeSpan::MaxValue());
    EXPECT_EQ((CandleRetentionTier{TavlinTimeframe("1h"), TimeSpan::FromDays(1825)}), defaults[3]);
    EXPECT_NE((CandleRetentionTier{TavlinTimeframe("1h"), TimeSpan::FromDays(1)}), defaults[3]);
}

}  // namespace
}  // namespace tavlin
