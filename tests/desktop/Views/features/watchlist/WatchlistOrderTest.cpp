// Which watched coins the section shows and in what order: the filter, the four sorts (ticks missing or
// not a number), and the ticker a build gives a chart that has none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api_contracts/market/TickerKey.h"
#include "desktop/Views/MainWindow/features/watchlist/WatchlistOrder.h"
#include "tests/desktop/Views/features/chart/ChartTickers.h"

namespace tavlin::testing {
namespace {

// Joining the symbols turns an order into one string, so a failed comparison prints both orders in
// full. An empty list gives "".
std::string Symbols(const std::vector<TickerDto>& tickers) {
    std::string text;
    for (const TickerDto& t : tickers) text += (text.empty() ? "" : ",") + t.Symbol;
    return text;
}

// Keys go through TickerKey::ToId with exchange, symbol and market type, so the spot and futures
// markets of BTCUSD get separate entries. A coin left out of the moves has no entry at all, which
// is how the cases express "no tick".
WatchlistOrder::Ticks TicksOf(const std::vector<std::pair<TickerDto, double>>& moves) {
    WatchlistOrder::Ticks ticks;
    for (const auto& [t, move] : moves) {
        ticks[TickerKey::ToId(t.ExchangeName, t.Symbol, t.MarketType)] =
            TickerTickDto(t.ExchangeName, t.Symbol, t.MarketType, 100, move, 1, DateTime::Utc(2026, 6, 1));
    }
    return ticks;
}

// The first argument is the TickerId that the chart ticker cases compare. Ids and names both run
// in another order than the watched list below, so a sort by either would show up in the "added
// order" case.
const TickerDto Eth = Ticker(2, "ETHUSD");
const TickerDto Btc = Ticker(1, "BTCUSD");
const TickerDto Sol = Ticker(3, "solusd");
const TickerDto Ada = Ticker(4, "ADAUSD");
const TickerDto BtcFutures = Ticker(5, "BTCUSD", "kraken", "futures");
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A coin without a usable tick ranks as the lowest move, so it comes last from high to low but
// first from low to high. With Sol at -0.02 and Ada at 0.05, low to high gives Eth and Btc, in
// their watched order, then Sol, then Ada.
TEST(WatchlistOrderTest, FiltersAndSortsStablyWithCoinsWithoutUsableTicksAtTheEnd) {
    const std::vector<TickerDto> watched = {Eth, Btc, Sol, Ada};
    struct Case {
        const char* Name;
        const char* Filter;
        int Sort;
        std::vector<std::pair<TickerDto, double>> Moves;
        const char* Expected;
    };
    // In the NaN case Btc leads although it fell by half, since a missing move ranks below any
    // real loss. NaN has to be replaced before sorting: it compares false with everything, which
    // breaks the ordering a standard sort requires. In the equal moves case Ada has no tick and
    // goes first, and the three ties stay as watched.
    const Case cases[] = {
        {"added order", "", WatchlistOrder::Added, {}, "ETHUSD,BTCUSD,solusd,ADAUSD"},
        {"a blank filter keeps all", "   ", WatchlistOrder::Added, {}, "ETHUSD,BTCUSD,solusd,ADAUSD"},
        {"spaces around a lower-case part, any case", "  eth ", WatchlistOrder::Added, {}, "ETHUSD"},
        {"a part of one symbol", " Sol", WatchlistOrder::Added, {}, "solusd"},
        {"nothing matches", "xrp", WatchlistOrder::Added, {}, ""},
        {"name ignores case", "", WatchlistOrder::Name, {}, "ADAUSD,BTCUSD,ETHUSD,solusd"},
        {"high to low, no ticks keep their order",
         "",
         WatchlistOrder::MoveHighToLow,
         {},
         "ETHUSD,BTCUSD,solusd,ADAUSD"},
        {"low to high, no ticks keep their order",
         "",
         WatchlistOrder::MoveLowToHigh,
         {},
         "ETHUSD,BTCUSD,solusd,ADAUSD"},
        {"high to low, untick coins last",
         "",
         WatchlistOrder::MoveHighToLow,
         {{Sol, -0.02}, {Ada, 0.05}},
         "ADAUSD,solusd,ETHUSD,BTCUSD"},
        {"low to high, untick coins first",
         "",
         WatchlistOrder::MoveLowToHigh,
         {{Sol, -0.02}, {Ada, 0.05}},
         "ETHUSD,BTCUSD,solusd,ADAUSD"},
        {"a NaN move counts as no tick",
         "",
         WatchlistOrder::MoveHighToLow,
         {{Eth, NaN}, {Btc, -0.5}, {Ada, NaN}},
         "BTCUSD,ETHUSD,solusd,ADAUSD"},
        {"equal moves keep their order",
         "",
         WatchlistOrder::MoveLowToHigh,
         {{Eth, 0.01}, {Btc, 0.01}, {Sol, 0.01}},
         "ADAUSD,ETHUSD,BTCUSD,solusd"},
        {"filter then sort", "usd", WatchlistOrder::Name, {}, "ADAUSD,BTCUSD,ETHUSD,solusd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Symbols(WatchlistOrder::FilterAndSort(watched, c.Filter, c.Sort, TicksOf(c.Moves))), c.Expected)
            << c.Name;
    }
}

// The move is a fraction, 0.031 for 3.1%, and is handed on unchanged, so exact comparison works.
TEST(WatchlistOrderTest, AMoveIsTheLastTicksChangeAndNoneOrNaNIsTheLowest) {
    EXPECT_EQ(WatchlistOrder::WatchPct(Btc, TicksOf({{Btc, 0.031}})), 0.031);
    EXPECT_EQ(WatchlistOrder::WatchPct(Btc, TicksOf({{Eth, 0.031}})), WatchlistOrder::NoMove);
    // A NaN passed through would fail here, because NaN is not equal to anything, itself included.
    EXPECT_EQ(WatchlistOrder::WatchPct(Btc, TicksOf({{Btc, NaN}})), WatchlistOrder::NoMove);
    // The futures market of the same symbol is another ticker.
    EXPECT_EQ(WatchlistOrder::WatchPct(BtcFutures, TicksOf({{Btc, 0.031}})), WatchlistOrder::NoMove);
}

// Watched coins are tried before listed ones, by symbol and market. The last resort is the first
// watched coin, whatever its symbol.
TEST(WatchlistOrderTest, AChartWithoutATickerGetsTheWatchedCoinOfItsMarketElseAListedOneElseTheFirst) {
    const TickerDto binanceBtc = Ticker(9, "BTCUSD", "binance", "spot");
    // Two spot BTCUSD tickers are listed, Btc ahead of binanceBtc, so the case that falls back to
    // the list expects id 1.
    const std::vector<TickerDto> listed = {Btc, Eth, BtcFutures, binanceBtc, Sol};
    struct Case {
        const char* Name;
        std::vector<TickerDto> Available;
        const char* Symbol;
        TavlinMarket Market;
        std::optional<int> Expected;
    };
    // In the first case BtcFutures is passed over for its market and Btc matches, giving 1. In the
    // third, id 9 wins although Btc is listed too. With nothing watched the result is empty even
    // though BTCUSD is listed.
    const Case cases[] = {
        {"the watched coin of the symbol and market", {Eth, BtcFutures, Btc}, "BTCUSD", TavlinMarket::Spot, 1},
        {"the market decides between spot and futures", {Eth, Btc, BtcFutures}, "BTCUSD", TavlinMarket::Futures, 5},
        {"the exchange is not compared", {Eth, binanceBtc}, "BTCUSD", TavlinMarket::Spot, 9},
        {"not watched: the listed ticker", {Eth, Sol}, "BTCUSD", TavlinMarket::Spot, 1},
        {"not listed either: the first watched", {Sol, Eth}, "DOGEUSD", TavlinMarket::Spot, 3},
        {"nothing watched: none", {}, "BTCUSD", TavlinMarket::Spot, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto pick = WatchlistOrder::ChartTickerFor(c.Available, listed, c.Symbol, c.Market);
        // The assertion ends the test on a mismatch, so the expected id is only read when there is
        // one.
        ASSERT_EQ(pick.has_value(), c.Expected.has_value()) << c.Name;
        if (pick) {
            EXPECT_EQ(pick->TickerId, *c.Expected) << c.Name;
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
