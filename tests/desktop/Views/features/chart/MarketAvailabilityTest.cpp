// Which markets the window counts as offered, where the chart moves when its market is gone, and the
// texts for a market that is gone.
#include "desktop/Views/MainWindow/features/chart/MarketAvailability.h"

#include <gtest/gtest.h>

#include "tests/desktop/Views/features/chart/ChartTickers.h"

namespace tavlin::testing {
namespace {

using MA = MarketAvailability;

// Follows a market from its wire names to the chart. Names are parsed with fallbacks, the server's
// list is cut down to the tickers worth keeping, and availability is then judged on the parsed
// exchange and market, not on the raw text. When the chart's market is missing from the list, a
// replacement is looked for, and the last test covers the coin names and texts shown to the user.
TEST(MarketAvailabilityTest, WireNamesReadAsExchangesAndMarketsWithTheirFallbacks) {
    struct ExchangeCase {
        std::optional<std::string_view> Name;
        TavlinExchange Expected;
    };
    // Case is ignored but white space is not trimmed: " binance" matches nothing and ends at
    // Kraken, as bybit, the empty name and a missing name do.
    const ExchangeCase exchanges[] = {
        {"binance", TavlinExchange::Binance},     {"Coinbase", TavlinExchange::Coinbase},
        {"COINGECKO", TavlinExchange::CoinGecko}, {"bitstamp", TavlinExchange::Bitstamp},
        {"kraken", TavlinExchange::Kraken},       {"Kraken", TavlinExchange::Kraken},
        {"bybit", TavlinExchange::Kraken},        {"", TavlinExchange::Kraken},
        {" binance", TavlinExchange::Kraken},     {std::nullopt, TavlinExchange::Kraken},
    };
    for (const ExchangeCase& c : exchanges) {
        EXPECT_EQ(MA::ParseExchange(c.Name), c.Expected) << c.Name.value_or("<none>");
    }
    struct MarketCase {
        std::optional<std::string_view> Name;
        TavlinMarket Expected;
    };
    // Names that merely contain a futures word count too, such as USDT-PERP and linear_futures.
    // What matches nothing, like options, falls back to spot, so an unknown market type is never
    // reported as an error.
    const MarketCase markets[] = {
        {"spot", TavlinMarket::Spot},
        {"Futures", TavlinMarket::Futures},
        {"MARGIN", TavlinMarket::Margin},
        {std::nullopt, TavlinMarket::Spot},
        {"", TavlinMarket::Spot},
        {"  \t", TavlinMarket::Spot},
        {"perpetual", TavlinMarket::Futures},
        {"USDT-PERP", TavlinMarket::Futures},
        {"linear_futures", TavlinMarket::Futures},
        {"FUT", TavlinMarket::Futures},
        {"options", TavlinMarket::Spot},
        {"spot ", TavlinMarket::Spot},
    };
    for (const MarketCase& c : markets) {
        EXPECT_EQ(MA::ParseMarket(c.Name), c.Expected) << c.Name.value_or("<none>");
    }
}

TEST(MarketAvailabilityTest, TheWindowKeepsActiveOrDatedTickersOrderedBySymbol) {
    // A ticker stays if it is active or has an inception date; either one is enough. Only id 4 has
    // neither and is dropped.
    const std::vector<TickerDto> server = {
        Ticker(1, "SOLUSD"),
        Ticker(2, "BTCUSD", "kraken", "futures"),
        Ticker(3, "LUNAUSD", "kraken", "spot", false, true),  // delisted, still listed
        Ticker(4, "FTTUSD", "kraken", "spot", false, false),  // gone: no date and inactive
        Ticker(5, "BTCUSD"),
        Ticker(6, "ADAUSD", "binance", "spot", true, false),  // active without a date: kept
    };
    std::vector<int> ids;
    for (const TickerDto& ticker : MA::AvailableTickers(server)) ids.push_back(ticker.TickerId);
    // By symbol the order is ADAUSD, BTCUSD twice, LUNAUSD, SOLUSD. The two BTCUSD entries tie and
    // keep the server's order, 2 before 5, so the sort has to be stable.
    EXPECT_EQ(ids, (std::vector<int>{6, 2, 5, 3, 1}));
}

TEST(MarketAvailabilityTest, AMarketIsAvailableOnlyForItsSymbolExchangeAndMarket) {
    const std::vector<TickerDto> tickers = {
        Ticker(1, "BTCUSD"),
        Ticker(2, "ETHUSDT", "binance", "perpetual"),
        Ticker(3, "XRPUSD", "bybit"),
        Ticker(4, "LUNAUSD", "kraken", "spot", false, true),
    };
    struct Case {
        TavlinExchange Exchange;
        const char* Symbol;
        TavlinMarket Market;
        bool Expected;
    };
    // The symbol must match exactly, case included, while exchange and market are compared after
    // parsing: the perpetual ETHUSDT is found as Futures, and the bybit XRPUSD as Kraken. LUNAUSD
    // is inactive but dated, and still counts.
    const Case cases[] = {
        {TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot, true},
        {TavlinExchange::Kraken, "btcusd", TavlinMarket::Spot, false},
        {TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Futures, false},
        {TavlinExchange::Binance, "BTCUSD", TavlinMarket::Spot, false},
        {TavlinExchange::Binance, "ETHUSDT", TavlinMarket::Futures, true},
        {TavlinExchange::Kraken, "XRPUSD", TavlinMarket::Spot, true},  // an unknown exchange counts as Kraken
        {TavlinExchange::Kraken, "LUNAUSD", TavlinMarket::Spot, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MA::IsAvailable(tickers, c.Exchange, c.Symbol, c.Market), c.Expected) << c.Symbol;
    }
    // With no tickers the plain check says no. EnsureChartMarketAvailable treats the same empty
    // list as not known yet and moves nothing, so a caller can't swap one check for the other.
    EXPECT_FALSE(MA::IsAvailable({}, TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot));
}

TEST(MarketAvailabilityTest, AGoneMarketMovesToTheSameCoinOrToKrakenBitcoin) {
    const ChartMarket krakenEth{TavlinExchange::Kraken, "ETHUSD", TavlinMarket::Spot};
    const ChartMarket krakenBtc{TavlinExchange::Kraken, "BTCUSD", TavlinMarket::Spot};
    struct Case {
        const char* Name;
        std::vector<TickerDto> Tickers;
        ChartMarket Chart;
        std::optional<ChartMarket> Expected;
    };
    // The search goes in steps: stay if the list is empty or still has the market, else take the
    // same coin elsewhere, else BTCUSD spot on Kraken, else stay. List order doesn't decide:
    // ETHUSDT on Kraken wins although Binance comes first, and ETHUSDT on Binance wins over a
    // BTCUSD listed before it. Bitcoin futures don't serve as the last resort, which is why the
    // "neither" row ends without a move.
    const Case cases[] = {
        {"nothing known yet", {}, krakenEth, std::nullopt},
        {"still available", {Ticker(1, "ETHUSD"), Ticker(2, "BTCUSD")}, krakenEth, std::nullopt},
        {"the same coin on another quote",
         {Ticker(1, "BTCUSD"), Ticker(2, "ETHUSDT", "binance")},
         krakenEth,
         ChartMarket{TavlinExchange::Binance, "ETHUSDT", TavlinMarket::Spot}},
        {"the same coin, Kraken first",
         {Ticker(1, "ETHUSDT", "binance"), Ticker(2, "ETHUSDT", "kraken")},
         ChartMarket{TavlinExchange::Coinbase, "ETHUSD", TavlinMarket::Spot},
         ChartMarket{TavlinExchange::Kraken, "ETHUSDT", TavlinMarket::Spot}},
        {"no equivalent: Kraken bitcoin spot",
         {Ticker(1, "SOLUSD"), Ticker(2, "BTCUSD", "kraken", "futures"), Ticker(3, "BTCUSD")},
         ChartMarket{TavlinExchange::Kraken, "DOGEUSD", TavlinMarket::Spot},
         krakenBtc},
        {"neither: the chart stays",
         {Ticker(1, "SOLUSD", "binance"), Ticker(2, "BTCUSD", "kraken", "futures")},
         krakenEth,
         std::nullopt},
        {"a delisted coin without a date is not an equivalent",
         {Ticker(1, "ETHUSDT", "binance", "spot", false, false), Ticker(2, "BTCUSD")},
         krakenEth,
         krakenBtc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty result means only that the chart doesn't move. It covers both a market that is
        // still there and a gone one with no replacement, so it can't be read as proof of
        // availability.
        EXPECT_EQ(MA::EnsureChartMarketAvailable(c.Tickers, c.Chart), c.Expected);
    }
}

TEST(MarketAvailabilityTest, BaseAssetsAndUnavailableTexts) {
    const std::vector<TickerDto> tickers = {Ticker(1, "BTCUSD", "kraken", "spot", true, true, "XBT"),
                                            Ticker(2, "ETHUSD")};
    EXPECT_EQ(MA::ResolveBaseAsset(tickers, std::nullopt), "?");
    EXPECT_EQ(MA::ResolveBaseAsset(tickers, ""), "?");
    EXPECT_EQ(MA::ResolveBaseAsset(tickers, "  "), "?");
    // A listed ticker's own base asset wins, even where it differs from the symbol's first
    // letters: BTCUSD gives XBT.
    EXPECT_EQ(MA::ResolveBaseAsset(tickers, "BTCUSD"), "XBT");
    // Listed without a base asset, the whole symbol comes back with its quote still on it. Only a
    // symbol that isn't in the list has the quote cut off and is put in upper case, as solusdt
    // becoming SOL shows.
    EXPECT_EQ(MA::ResolveBaseAsset(tickers, "ETHUSD"), "ETHUSD");
    EXPECT_EQ(MA::ResolveBaseAsset(tickers, "solusdt"), "SOL");

    EXPECT_EQ(MA::SymbolWithExchange("ETHUSD", TavlinExchange::Kraken), "ETHUSD (Kraken)");
    EXPECT_EQ(MA::UnavailableText("LUNAUSDT", TavlinExchange::Binance), "LUNAUSDT (Binance) isn't available any more.");
    EXPECT_EQ(MA::ChartUnavailableMessage("DOGEUSD", TavlinExchange::CoinGecko),
              "DOGEUSD (CoinGecko) isn't available any more. Pick another coin from the ticker picker.");
}

}  // namespace
}  // namespace tavlin::testing
