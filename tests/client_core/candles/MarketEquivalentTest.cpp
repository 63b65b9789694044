/*
 * Checks how a symbol is cut down to its base asset and how one ticker is then chosen for that
 * asset among several exchanges, quotes and states.
 */
#include "client_core/candles/MarketEquivalent.h"

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

TickerDto Ticker(int id, const char* exchange, const char* symbol, const char* quote, bool active = true,
                 const char* market = "spot") {
    TickerDto t;
    t.TickerId = id;
    t.ExchangeName = exchange;
    t.Symbol = symbol;
    t.MarketType = market;
    // A null quote leaves the field at its default, as for a ticker that reports none.
    if (quote != nullptr) t.QuoteAsset = quote;
    t.IsActive = active;
    return t;
}

// "ETHFDUSD" ends in both USD and FDUSD; taking the shorter would leave "ETHFD". "USDT" stays
// whole because stripping it would leave nothing.
TEST(MarketEquivalentTest, BaseAssetStripsTheLongestMatchingQuote) {
    const std::pair<const char*, const char*> cases[] = {
        {"btcusdt", "BTC"},   {"ETHFDUSD", "ETH"}, {"SOLUSD", "SOL"}, {"ETHBTC", "ETH"},
        {"USDCUSDT", "USDC"}, {"  BTC ", "BTC"},   {"USDT", "USDT"},
    };
    for (const auto& [symbol, base] : cases) EXPECT_EQ(MarketEquivalent::BaseAsset(symbol), base) << symbol;
}

TEST(MarketEquivalentTest, FindPrefersTheExchangeThenTheQuote) {
    const auto find = [](const std::vector<TickerDto>& tickers, const char* base) {
        const auto found = MarketEquivalent::Find(tickers, base, TavlinMarket{}, TavlinExchange::Kraken);
        // 0 stands for no match, so no ticker in these cases may use it as an id.
        return found ? found->TickerId : 0;
    };
    EXPECT_EQ(find({Ticker(1, "binance", "SOLUSD", "USD"), Ticker(2, "kraken", "SOLEUR", "EUR")}, "sol"), 2);
    EXPECT_EQ(find({Ticker(1, "kraken", "SOLUSDC", "USDC"), Ticker(2, "kraken", "SOLUSDT", "USDT")}, "SOL"), 2);
    // The first is inactive and the second has an unknown market type, so neither may be chosen.
    EXPECT_EQ(
        find({Ticker(1, "kraken", "SOLUSDT", "USDT", false), Ticker(2, "kraken", "SOLUSDT", "USDT", true, "nope")},
             "SOL"),
        0);
    EXPECT_EQ(find({Ticker(3, "kraken", "ADAUSDT", nullptr)}, "ada"), 3);
}

}  // namespace
}  // namespace tavlin::testing
