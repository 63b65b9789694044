/*
 * Checks that one synthetic market, asked in different ways at the same fixed time, answers from a
 * single consistent price history.
 */
#include <gtest/gtest.h>

#include "devserver/market/SyntheticMarket.h"

namespace tavlin::testing {
namespace {

TEST(SyntheticMarketTest, EveryQuerySeesTheSameHistory) {
    const devserver::SyntheticMarket market(7);
    const DateTime now = DateTime::Utc(2024, 6, 1, 12, 30);
    const auto& hour = TavlinTimeframe::OneHour();
    // At 12:30 the hour opened at 12:00 is still running, so the last of the 48 candles is
    // unfinished and the one before it is finished.
    const auto latest = market.Candles("BTCUSDT", "spot", hour, 48, std::nullopt, std::nullopt, now);
    ASSERT_EQ(latest.size(), 48u);
    EXPECT_EQ(latest.back().OpenTime(), DateTime::Utc(2024, 6, 1, 12));
    EXPECT_FALSE(latest.back().IsFinalized());
    EXPECT_TRUE(latest[46].IsFinalized());

    // A start time with a limit of 10 must give exactly candles 20 to 29 of the first answer.
    const auto ranged = market.Candles("BTCUSDT", "spot", hour, 10, latest[20].OpenTime(), std::nullopt, now);
    ASSERT_EQ(ranged.size(), 10u);
    for (std::size_t i = 0; i < ranged.size(); ++i) {
        EXPECT_EQ(ranged[i], latest[20 + i]) << i;
        EXPECT_LE(ranged[i].Low(), std::min(ranged[i].Open(), ranged[i].Close()));
        EXPECT_GE(ranged[i].High(), std::max(ranged[i].Open(), ranged[i].Close()));
    }

    // The end lies inside March, so three months counted back begin with January.
    const auto months =
        market.Candles("ETHUSDT", "", TavlinTimeframe::OneMonth(), 3, std::nullopt, DateTime::Utc(2024, 3, 15), now);
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].OpenTime(), DateTime::Utc(2024, 1, 1));
    EXPECT_EQ(months[1].OpenTime(), DateTime::Utc(2024, 2, 1));

    // Same symbol and same hour: only the market kind differs, and it must change the price.
    EXPECT_NE(market.Candles("BTCUSDT", "futures", hour, 1, latest[0].OpenTime(), std::nullopt, now)[0].Close(),
              latest[0].Close());
    EXPECT_TRUE(market.Candles("NOPE", "spot", hour, 5, std::nullopt, std::nullopt, now).empty());
}

}  // namespace
}  // namespace tavlin::testing
