/*
 * Starts a dev server in each test and asks its HTTP routes for tickers, ticker names and
 * historical candles. Each answer is parsed into the typed records a client would use, and single
 * tickers are then picked out by exchange, symbol and market. The checks cover which coins are
 * listed, delisted or retired, which ids they carry, and where their candles end. Start has to run
 * before the first request, and a test that needs a fixed time puts its clock into the settings
 * before that.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "devserver/market/SyntheticMarket.h"
#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

// Adds typed reading of list answers to the server fixture, which supplies the base address, the
// token and the request itself.
class TickerListTest : public DevServerTest {
protected:
    // Sends an authorized GET and parses the body as a JSON array of T. The path may carry a query
    // string. A status other than 200 is recorded as a failure together with the path and the
    // body, which shows what the server answered.
    template <typename T>
    std::vector<T> GetList(const QString& path) {
        const HttpAnswer answer = Fetch("GET", QUrl(base + path), {}, token);
        EXPECT_EQ(answer.Status, 200) << path.toStdString() << ": " << answer.Body.toStdString();
        return ApiJsonContext::Read<std::vector<T>>(answer.Body.toStdString());
    }

    // Matches all three names exactly, case included, and returns the first hit or null. The
    // pointer leads into `list`, so the list must be kept in a variable for as long as the ticker
    // is used.
    static const TickerDto* Named(const std::vector<TickerDto>& list, const std::string& exchange,
                                  const std::string& symbol, const std::string& market) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const TickerDto& t) {
            return t.ExchangeName == exchange && t.Symbol == symbol && t.MarketType == market;
        });
        return found == list.end() ? nullptr : &*found;
    }
};

TEST_F(TickerListTest, KeepsTheFirstTwelveAndListsOverOneHundredAndTwentyAfterThem) {
    Start();
    const auto list = GetList<TickerDto>("/api/tickers");
    // Stops the test when the list is short, since the loop below indexes the first twelve entries
    // without checking.
    ASSERT_GT(list.size(), 120u);
    // Delisted coins are already in the plain list, so asking for inactive ones as well must add
    // nothing.
    EXPECT_EQ(GetList<TickerDto>("/api/tickers?includeInactive=true").size(), list.size());

    // The ids the stored history, research jobs and saved watchlists already name.
    struct First {
        int id;
        const char* symbol;
        const char* market;
    };
    const First first[] = {
        {1, "BTCUSDT", "spot"},    {2, "ETHUSDT", "spot"},     {3, "SOLUSDT", "spot"},     {4, "ADAUSDT", "spot"},
        {5, "XRPUSDT", "spot"},    {6, "DOGEUSDT", "spot"},    {7, "BTCUSDT", "futures"},  {8, "ETHUSDT", "futures"},
        {9, "SOLUSDT", "futures"}, {10, "ADAUSDT", "futures"}, {11, "XRPUSDT", "futures"}, {12, "DOGEUSDT", "futures"},
    };
    // Position and id are both fixed: entry i has id i + 1. The same symbol appears once for spot
    // and once for futures, for example BTCUSDT as 1 and 7, so symbol alone does not identify a
    // ticker.
    for (std::size_t i = 0; i < std::size(first); ++i) {
        SCOPED_TRACE(first[i].symbol + std::string(" ") + first[i].market);
        EXPECT_EQ(list[i].TickerId, first[i].id);
        EXPECT_EQ(list[i].Symbol, first[i].symbol);
        EXPECT_EQ(list[i].MarketType, first[i].market);
        EXPECT_EQ(list[i].ExchangeName, "binance");
        EXPECT_EQ(list[i].QuoteAsset, "USDT");
        EXPECT_TRUE(list[i].IsActive);
    }

    std::set<int> ids;
    for (const TickerDto& ticker : list) {
        // insert reports false in `second` when the id is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(ids.insert(ticker.TickerId).second) << "id " << ticker.TickerId << " twice";
        // A symbol is its two assets joined without a separator, "BTC" and "USDT" giving
        // "BTCUSDT". The base asset is tested for presence before it is read.
        EXPECT_TRUE(ticker.BaseAsset && ticker.Symbol == *ticker.BaseAsset + *ticker.QuoteAsset) << ticker.Symbol;
    }

    // What the window's default chart, ticker picker and market tags need, as the window parses it.
    struct Wanted {
        const char* exchange;
        const char* symbol;
        const char* market;
    };
    const Wanted wanted[] = {
        {"kraken", "BTCUSD", "spot"},   {"kraken", "ETHUSD", "spot"},      {"kraken", "SOLUSD", "spot"},
        {"kraken", "XRPUSD", "spot"},   {"kraken", "DOGEUSD", "spot"},     {"kraken", "BTCUSD", "futures"},
        {"kraken", "ETHUSD", "margin"}, {"binance", "BTCUSDT", "futures"},
    };
    for (const Wanted& w : wanted) {
        SCOPED_TRACE(std::string(w.exchange) + " " + w.symbol + " " + w.market);
        const TickerDto* ticker = Named(list, w.exchange, w.symbol, w.market);
        ASSERT_NE(ticker, nullptr);
        EXPECT_TRUE(ticker->IsActive);
        EXPECT_TRUE(ticker->InceptionDate.has_value());
        // Ids up to 12 belong to the fixed Binance entries, so a Kraken ticker must lie above
        // them. Wrapping one side in std::string makes this compare the text and not two pointers.
        EXPECT_GT(ticker->TickerId, w.exchange == std::string("kraken") ? 12 : 0);
    }
    const auto krakenSpotUsd = std::count_if(list.begin(), list.end(), [](const TickerDto& t) {
        return t.ExchangeName == "kraken" && t.MarketType == "spot" && t.QuoteAsset == "USD" && t.IsActive;
    });
    EXPECT_GE(krakenSpotUsd, 10);
}

// A delisted coin stays listed (the window tags it "DELISTED"); with an inception date its history
// ends at the delisting, without one it has none (and the window leaves it out).
TEST_F(TickerListTest, DelistedCoinsAreListedWithAndWithoutAnInceptionDate) {
    struct Case {
        const char* symbol;
        bool hasInception;
    };
    const Case cases[] = {{"LUNAUSD", true}, {"FTTUSD", false}};
    Start();
    const auto list = GetList<TickerDto>("/api/tickers");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const TickerDto* ticker = Named(list, "kraken", c.symbol, "spot");
        ASSERT_NE(ticker, nullptr);
        EXPECT_FALSE(ticker->IsActive);
        EXPECT_EQ(ticker->InceptionDate.has_value(), c.hasInception);

        // No start is given, so the thirty candles are counted back from the end of the coin's
        // history, not from the present day.
        const auto days = GetList<CandleDto>(QString("/api/candles/historical?exchange=kraken&symbol=%1&market=spot"
                                                     "&timeframe=1d&limit=30")
                                                 .arg(c.symbol));
        // Without an inception date the route still answers 200, with an empty list and not an
        // error.
        if (!c.hasInception) {
            EXPECT_TRUE(days.empty());
            continue;
        }
        ASSERT_EQ(days.size(), 30u);
        EXPECT_EQ(days.back().OpenTime(), DateTime::Utc(2022, 5, 12));  // the last day before the delisting
        // The last day was cut off by the delisting, yet it must count as finished and not as a
        // bar still forming.
        EXPECT_TRUE(std::all_of(days.begin(), days.end(), [](const CandleDto& d) { return d.IsFinalized(); }));
        // A start after the delisting has to give nothing; the route must not fall back on the
        // last candles that exist.
        const auto after = GetList<CandleDto>(
            QString("/api/candles/historical?exchange=kraken&symbol=%1&market=spot&timeframe=1h&limit=5"
                    "&startTime=2022-06-01T00:00:00Z")
                .arg(c.symbol));
        EXPECT_TRUE(after.empty());
    }
}

// Retired coins are in no list, but the names route knows them, as it knows the listed ones; it keeps
// the order asked for and passes over ids it does not know.
TEST_F(TickerListTest, RetiredCoinsAreKnownOnlyToTheNames) {
    Start();
    const auto& retired = server->Market().RetiredTickers();
    // The first and the last retired coin must be different ones, otherwise the reordering below
    // would prove nothing.
    ASSERT_GE(retired.size(), 2u);
    std::set<int> listed;
    for (const auto* path : {"/api/tickers", "/api/tickers?includeInactive=true"}) {
        for (const TickerDto& ticker : GetList<TickerDto>(path)) listed.insert(ticker.TickerId);
    }
    // Puts the last retired coin first, then a listed one, then a word that is no number and an id
    // nobody has. With two retired coins A and B the request reads B,1,abc,99999,A and must answer
    // B, BTCUSDT, A.
    QString ids = QString::number(retired.back().TickerId) + ",1,abc,99999";
    for (const TickerDto& ticker : retired) {
        EXPECT_FALSE(listed.contains(ticker.TickerId)) << ticker.Symbol;
        EXPECT_FALSE(ticker.IsActive) << ticker.Symbol;
        // The set is sorted, so rbegin is the highest listed id; retired coins are numbered after
        // all listed ones.
        EXPECT_GT(ticker.TickerId, *listed.rbegin()) << ticker.Symbol;
        // Compares addresses to skip the last coin, which already stands at the front of the
        // request.
        if (&ticker != &retired.back()) ids += "," + QString::number(ticker.TickerId);
    }

    const auto names = GetList<TickerDto>("/api/tickers/names?ids=" + ids);
    // The retired coins plus id 1; the two unusable entries vanish without an error or a gap.
    ASSERT_EQ(names.size(), retired.size() + 1);
    EXPECT_EQ(names[0].Symbol, retired.back().Symbol);
    EXPECT_EQ(names[1].Symbol, "BTCUSDT");
    // Shifted by two, because the last retired coin and BTCUSDT come first. The bound i + 1 leaves
    // out that last coin, checked above.
    for (std::size_t i = 0; i + 1 < retired.size(); ++i) EXPECT_EQ(names[i + 2].Symbol, retired[i].Symbol);

    // Their candles are gone with them.
    EXPECT_TRUE(GetList<CandleDto>("/api/candles/historical?exchange=kraken&symbol=" +
                                   QString::fromStdString(retired.front().Symbol) + "&market=spot&timeframe=1h")
                    .empty());
}

// The historical candles end at the server's clock, and the exchange and market tell coins apart.
TEST_F(TickerListTest, HistoricalCandlesFollowTheClockAndNameTheMarket) {
    auto settings = QuickSettings();
    // A fixed clock twenty seconds into a minute makes the newest candle a forming one on every
    // run.
    settings.Clock = [] { return DateTime::Utc(2026, 6, 1, 12, 30, 20); };
    Start(settings);
    const QString path = "/api/candles/historical?exchange=%1&symbol=%2&market=%3&timeframe=1m&limit=3";
    const auto spot = GetList<CandleDto>(path.arg("kraken", "BTCUSD", "spot"));
    ASSERT_EQ(spot.size(), 3u);
    // The three candles open at 12:28, 12:29 and 12:30, and only the last contains the clock's
    // time, so only it is unfinished.
    EXPECT_EQ(spot.back().OpenTime(), DateTime::Utc(2026, 6, 1, 12, 30));
    EXPECT_FALSE(spot.back().IsFinalized());
    EXPECT_TRUE(spot[1].IsFinalized());

    const auto futures = GetList<CandleDto>(path.arg("kraken", "BTCUSD", "futures"));
    ASSERT_EQ(futures.size(), 3u);
    // Compares finished candles, so the difference comes from the market asked for and not from a
    // bar in motion.
    EXPECT_NE(futures[0].Close(), spot[0].Close());
    EXPECT_EQ(GetList<CandleDto>(path.arg("kraken", "ETHUSD", "margin")).size(), 3u);
    // In these two requests each symbol exists only on the other exchange. An unknown combination
    // gives an empty list with status 200, not the candles of a similar pair.
    EXPECT_TRUE(GetList<CandleDto>(path.arg("binance", "BTCUSD", "spot")).empty());
    EXPECT_TRUE(GetList<CandleDto>(path.arg("kraken", "BTCUSDT", "spot")).empty());
}

}  // namespace
}  // namespace tavlin::testing
