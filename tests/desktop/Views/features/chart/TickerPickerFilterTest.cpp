// What the ticker picker lists for a search.
#include "desktop/Views/MainWindow/features/chart/TickerPickerFilter.h"

#include <gtest/gtest.h>

#include "tests/desktop/Views/features/chart/ChartTickers.h"

namespace tavlin::testing {
namespace {

// Reduces the picker's rows to ticker ids, so the tests can compare both which tickers a search
// lists and their order. The tests cover the search itself, the cap on the number of rows, and
// what each row carries for display.
std::vector<int> Ids(const std::vector<TickerPickerFilter::Row>& rows) {
    std::vector<int> ids;
    for (const auto& row : rows) ids.push_back(row.Ticker->TickerId);
    return ids;
}

TEST(TickerPickerFilterTest, ASearchListsDatedTickersWhoseSymbolContainsItInAnyCase) {
    // An inception date is what gets a ticker listed, not its active flag: id 5 is active but
    // undated and stays out, id 6 is inactive but dated and stays in.
    // MarketAvailability::AvailableTickers is looser and would keep both.
    const std::vector<TickerDto> tickers = {
        Ticker(1, "ADAUSD"),
        Ticker(2, "BTCUSD"),
        Ticker(3, "BTCUSD", "kraken", "futures"),
        Ticker(4, "ETHBTC", "binance"),
        Ticker(5, "WBTCUSD", "kraken", "spot", true, false),  // no inception date: never listed
        Ticker(6, "XBTCUSD", "kraken", "spot", false, true),  // delisted, still listed
        Ticker(7, "btcusd", "coinbase"),
    };
    struct Case {
        const char* Name;
        const char* Query;
        std::vector<int> Expected;
    };
    // The query is trimmed before matching, so white space alone lists the same rows as no query.
    // TCU finds BTCUSD and XBTCUSD in mid-symbol, but not ETHBTC, where nothing follows the TC.
    const Case cases[] = {
        {"blank", "", {1, 2, 3, 4, 6, 7}},
        {"white space only", " \t ", {1, 2, 3, 4, 6, 7}},
        {"btc anywhere, any case", "btc", {2, 3, 4, 6, 7}},
        {"upper case alike", "BTC", {2, 3, 4, 6, 7}},
        {"trimmed", "  eth ", {4}},
        {"inside a symbol", "TCU", {2, 3, 6, 7}},
        {"the undated one never, even by its whole symbol", "WBTCUSD", {}},
        {"nothing", "doge", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Ids(TickerPickerFilter::Candidates(tickers, c.Query)), c.Expected);
    }
    EXPECT_TRUE(TickerPickerFilter::Candidates({}, "").empty());
    EXPECT_EQ(TickerPickerFilter::NoMatches, "No matches.");
}

TEST(TickerPickerFilterTest, AtMost120RowsInListOrder) {
    std::vector<TickerDto> tickers;
    // Ids divisible by three get no date, which leaves 200 of the 300 tickers to list, more than
    // the cap lets through.
    for (int id = 0; id < 300; ++id) {
        // Every third is undated, so the cap counts listed rows, not tickers looked at.
        tickers.push_back(Ticker(id, "COIN" + std::to_string(id) + "USD", "kraken", "spot", true, id % 3 != 0));
    }
    const auto all = TickerPickerFilter::Candidates(tickers, "");
    ASSERT_EQ(all.size(), TickerPickerFilter::MaxRows);
    EXPECT_EQ(all.front().Ticker->TickerId, 1);
    // Each three ids hold two dated ones, so the 120th row is the second of the 60th group: 59 * 3
    // + 2 = 179. A cap on tickers looked at would have ended at id 119.
    EXPECT_EQ(all.back().Ticker->TickerId, 179);
    // The search has to run before the cap: COIN199 is the last match and lies beyond the first
    // 120 dated tickers, which end at 179.
    const auto narrowed = TickerPickerFilter::Candidates(tickers, "coin1");
    // The dated ones of COIN1, COIN10..19 and COIN100..199: 1 + 7 + 67.
    EXPECT_EQ(narrowed.size(), 75u);
    for (const auto& row : narrowed) EXPECT_NE(row.Ticker->TickerId % 3, 0);
}

TEST(TickerPickerFilterTest, RowsShowTheirTagsExchangeAndIcon) {
    const std::vector<TickerDto> tickers = {
        Ticker(1, "BTCUSD", "kraken", "spot", true, true, "XBT"),
        Ticker(2, "ETHUSDT", "binance", "perpetual"),
        Ticker(3, "LUNAUSD", "bybit", "margin", false, true),
    };
    const auto rows = TickerPickerFilter::Candidates(tickers, "");
    // Must stop the test on a wrong count, because the loop below uses the row index on the
    // three-entry table and more rows would read past its end.
    ASSERT_EQ(rows.size(), 3u);
    struct Expect {
        const char* Icon;
        bool Futures;
        bool Delisted;
        TavlinExchange Exchange;
    };
    // The icon is the base asset when the ticker has one, else the whole symbol, so ETHUSDT isn't
    // shortened to ETH. LUNAUSD shows that the two tags are independent: margin sets the futures
    // one, being inactive sets the delisted one, and its date keeps it listed at all.
    const Expect expected[] = {
        {"XBT", false, false, TavlinExchange::Kraken},
        {"ETHUSDT", true, false, TavlinExchange::Binance},
        {"LUNAUSD", true, true, TavlinExchange::Kraken},  // an unknown exchange shows as Kraken
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].Ticker->Symbol);
        EXPECT_EQ(rows[i].IconAsset, expected[i].Icon);
        EXPECT_EQ(rows[i].Futures, expected[i].Futures);
        EXPECT_EQ(rows[i].Delisted, expected[i].Delisted);
        EXPECT_EQ(rows[i].Exchange, expected[i].Exchange);
    }
}

}  // namespace
}  // namespace tavlin::testing
