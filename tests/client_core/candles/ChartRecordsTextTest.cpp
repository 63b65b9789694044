/*
 * Pins the exact text that the chart records give from ToString: the record name, then the members
 * in a fixed order in braces. Texts and expectations sit in one table, and a single loop compares
 * them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client_core/candles/ChartCandles.h"
#include "client_core/candles/ChartSeries.h"

namespace tavlin::testing {
namespace {

// The text is produced while the table is built, so it is owned here; the label and the
// expectation are literals.
struct TextCase {
    const char* what;
    std::string text;
    const char* expected;
};

TEST(ChartRecordsTextTest, NameThenMembersInOrderInBraces) {
    // The symbol contains a comma and a space, the same characters that separate members, and
    // shows that values are written without escaping.
    const ChartSeries series{TavlinExchange::Kraken, "ETH USD, perp", TavlinMarket::Futures,
                             TavlinTimeframe::FourHours(), 500};
    // Left at its defaults: an outcome starts as Superseded with -1 for the cache time, so it
    // reads as nothing drawn until a load decides otherwise.
    ChartLoadOutcome superseded;
    // Nine billion does not fit in 32 bits, so a narrowed time would show up in the text.
    ChartLoadOutcome drawn{ChartLoadResult::Drawn, 12, 9'000'000'000, 5000, 4999};
    ChartLoadOutcome unknown;
    unknown.Result = static_cast<ChartLoadResult>(7);
    const auto candles = std::make_shared<const std::vector<CandleDto>>();
    const TextCase cases[] = {
        {"a market", ChartMarket{TavlinExchange::Binance, "BTCUSDT", TavlinMarket::Spot}.ToString(),
         "ChartMarket { Exchange = Binance, Symbol = BTCUSDT, Market = Spot }"},
        {"a series shows its market key after its members, the symbol as it is", series.ToString(),
         "ChartSeries { Exchange = Kraken, Symbol = ETH USD, perp, Market = Futures, Timeframe = 4h, Limit = 500, "
         "MarketKey = ChartMarket { Exchange = Kraken, Symbol = ETH USD, perp, Market = Futures } }"},
        {"the outcome nothing was decided for", superseded.ToString(),
         "ChartLoadOutcome { Result = Superseded, DrawnFromCacheMs = -1, CompleteMs = 0, CachedCount = 0, "
         "CompleteCount = 0 }"},
        {"64-bit times in full", drawn.ToString(),
         "ChartLoadOutcome { Result = Drawn, DrawnFromCacheMs = 12, CompleteMs = 9000000000, CachedCount = 5000, "
         "CompleteCount = 4999 }"},
        {"a result outside the declaration by its number", unknown.ToString(),
         "ChartLoadOutcome { Result = 7, DrawnFromCacheMs = -1, CompleteMs = 0, CachedCount = 0, CompleteCount = 0 }"},
        {"a change names its shared lists, never their content",
         ChartCandlesChange{candles, ChartSlots::Empty(), true, false}.ToString(),
         "ChartCandlesChange { Candles = ReadOnlyList<CandleDto>, Slots = ChartSlots, IsNewSet = True, "
         "Refit = False }"},
        {"a change without lists", ChartCandlesChange{nullptr, nullptr, false, true}.ToString(),
         "ChartCandlesChange { Candles = , Slots = , IsNewSet = False, Refit = True }"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

}  // namespace
}  // namespace tavlin::testing
