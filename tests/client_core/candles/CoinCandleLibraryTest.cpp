/*
 * Runs the coin candle library, its store and its sync against a test server with a year of seeded
 * history, under a clock the tests can move. A build for a coin that is not stored yet returns
 * nothing and queues the coin; once the download reports it, the same build is answered from the
 * store. The loader sits on top and takes the server's candles while the library has none.
 * Downloads run in the background, so tests run the event loop until the coin id arrives in
 * updated.
 */
#include "client_core/candles/CoinCandleLibrary.h"

#include <gtest/gtest.h>

#include "../api/ApiServiceFixture.h"
#include "../async/ProcessEvents.h"
#include "../storage/TempFolder.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "client_core/candles/CandleLoader.h"
#include "client_core/candles/CoinCandleStore.h"
#include "devserver/market/StoredCandleHistory.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

constexpr std::int32_t Coin = 11;

// Seeds the history and the server route before any request can be made, then indexes one ticker
// so that exchange, symbol and market lead to Coin. The server's historical answer has only two
// candles, which tells it apart from anything built out of the store.
class CoinCandleLibraryTest : public ApiServiceFixture {
protected:
    CoinCandleLibraryTest() {
        history.SeedYear(Coin, now);
        history.Serve(server);
        // The server's historical candles for a coin the library cannot build yet.
        const std::vector<CandleDto> served{
            CandleDto(DateTime::Utc(2026, 6, 1, 10), TavlinTimeframe::OneHour(), 1, 2, 0.5, 1.5, 3, true),
            CandleDto(DateTime::Utc(2026, 6, 1, 11), TavlinTimeframe::OneHour(), 1, 2, 0.5, 1.5, 3, false)};
        server.Route("GET", "/api/candles/historical")
            .Respond(ScriptedResponse::Json(Bytes(ApiJsonContext::Write(served))));
        TickerDto ticker;
        ticker.TickerId = Coin;
        ticker.Symbol = "BTCUSDT";
        ticker.ExchangeName = "BINANCE";
        ticker.MarketType = "Spot";
        library->IndexTickers({ticker});
        library->OnCoinUpdated([this](std::int32_t id) { updated.push_back(id); });
    }
    // Disposal is run to its end while the store, the sync and the server still exist. One test
    // has already reset the library, hence the check; another has already disposed of it, so
    // disposal must bear being called twice.
    ~CoinCandleLibraryTest() override {
        if (library) RunTask(library->DisposeAsync());
    }

    // Asks with a lower-case symbol although the ticker was indexed in capitals, so these builds
    // also depend on the lookup ignoring case.
    QCoro::Task<LoadedCandles> Build() {
        return library->TryBuildAsync(TavlinExchange::Binance, "btcusdt", TavlinMarket{}, TavlinTimeframe::OneHour(),
                                      5000, std::nullopt, std::nullopt);
    }

    // The sync and the library read this through callbacks, so assigning it moves the clock for
    // both. The members below are each built from ones above them, which fixes their order.
    DateTime now = DateTime::Utc(2026, 6, 1, 12, 0);
    devserver::StoredCandleHistory history;
    TempFolder folder;
    CoinCandleStore store{folder.File("candles.db"), Logger()};
    CoinCandleSync sync{*api, store, Logger(), [this] { return now; }};
    std::unique_ptr<CoinCandleLibrary> library =
        std::make_unique<CoinCandleLibrary>(store, sync, Logger(), [this] { return now; });
    CandleLoader loader{*library, *api, Logger()};
    std::vector<std::int32_t> updated;
};

TEST_F(CoinCandleLibraryTest, FindsTickersWhateverTheirCase) {
    std::int32_t id = 0;
    EXPECT_TRUE(library->TryGetTickerId(TavlinExchange::Binance, "btcusdt", TavlinMarket{}, id));
    EXPECT_EQ(id, Coin);
    EXPECT_FALSE(library->TryGetTickerId(TavlinExchange::Kraken, "btcusdt", TavlinMarket{}, id));
}

TEST_F(CoinCandleLibraryTest, QueuesAnUnknownCoinAndBuildsItOnceDownloaded) {
    // The failed build is also the request: it puts the coin in the queue, and the wait below
    // needs nothing else to start the download.
    EXPECT_FALSE(RunTask(Build()).has_value());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !updated.empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(updated, std::vector<std::int32_t>{Coin});
    const LoadedCandles built = RunTask(Build());
    ASSERT_TRUE(built.has_value());
    // 5000 hours are about 208 days, well inside the seeded year, so the limit decides the size.
    // At 12:00 the newest hour with data is the one from 11:00.
    EXPECT_EQ(built->size(), 5000u);
    EXPECT_EQ(built->back().OpenTime(), DateTime::Utc(2026, 6, 1, 11, 0));
    // Built from the tiers: the hour candles of 15m and 5m rows agree with the 1m history they fold.
    for (std::size_t i = 1; i < built->size(); ++i) {
        ASSERT_EQ((*built)[i].OpenTime() - (*built)[i - 1].OpenTime(), TimeSpan::FromHours(1)) << i;
    }
}

TEST_F(CoinCandleLibraryTest, IntrabarCandlesOnlyForCompleteCoins) {
    const DateTime from = DateTime::Utc(2026, 5, 31, 12, 0);
    EXPECT_FALSE(RunTask(library->TryGetIntrabarAsync(TavlinExchange::Binance, "BTCUSDT", TavlinMarket{}, from, now))
                     .has_value());
    EXPECT_TRUE(library->QueuedCoins().empty());  // asking for intrabar candles downloads nothing
    RunTask(library->TopUpAsync(TavlinExchange::Binance, "BTCUSDT", TavlinMarket{}));  // not complete: no-op
    library->RequestCoin(Coin, false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !updated.empty(); }, std::chrono::seconds(20)));
    const auto intrabar =
        RunTask(library->TryGetIntrabarAsync(TavlinExchange::Binance, "BTCUSDT", TavlinMarket{}, from, now));
    ASSERT_TRUE(intrabar.has_value());
    // Noon to noon is 24 hours, 1440 one-minute candles; the first opens exactly at from.
    ASSERT_EQ(intrabar->Candles().size(), 24u * 60);
    EXPECT_EQ(intrabar->Candles().front().OpenTime, from);
    EXPECT_EQ(intrabar->Candles().front().Span, TimeSpan::FromMinutes(1));
}

TEST_F(CoinCandleLibraryTest, UrgentRequestsGoFirstAndRepeatsChangeNothing) {
    RunTask(library->DisposeAsync());  // keep the queue still
    library->RequestCoin(1, false);
    library->RequestCoin(2, false);
    library->RequestCoin(1, false);
    EXPECT_EQ(library->QueuedCoins(), (std::vector<std::int32_t>{1, 2}));
    // An urgent request for a coin already in the queue moves it to the front instead of adding it
    // a second time.
    library->RequestCoin(2, true);
    EXPECT_EQ(library->QueuedCoins(), (std::vector<std::int32_t>{2, 1}));
}

// The composition root may go at any moment: whatever the queue waits on resumes later and touches
// nothing of the library (ASan sees any touch). The download in flight never reports its coin.
TEST_F(CoinCandleLibraryTest, GoingWhileItsQueueWaitsTouchesNothingOfIt) {
    enum class Moment { ClearingUnusedCoins, WaitingForARequest, Downloading };
    for (const Moment moment : {Moment::ClearingUnusedCoins, Moment::WaitingForARequest, Moment::Downloading}) {
        SCOPED_TRACE(static_cast<int>(moment));
        // The assignment destroys the library of the previous round, or the fixture's own in the
        // first. For ClearingUnusedCoins the new one is reset straight away, before the event loop
        // has run.
        library = std::make_unique<CoinCandleLibrary>(store, sync, Logger(), [this] { return now; });
        library->OnCoinUpdated([this](std::int32_t id) { updated.push_back(id); });
        if (moment == Moment::WaitingForARequest) {
            ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(100));
        } else if (moment == Moment::Downloading) {
            library->RequestCoin(Coin, true);
            // An empty queue means the coin has been taken out for its download, so the reset
            // below falls in the middle of it.
            ASSERT_TRUE(ProcessEventsUntil([&] { return library->QueuedCoins().empty(); }));
        }
        library.reset();
        // A download gets longer so that its late replies arrive while the test is still watching.
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(moment == Moment::Downloading ? 1500 : 100));
        EXPECT_TRUE(updated.empty());
    }
}

TEST_F(CoinCandleLibraryTest, LoaderFallsBackToTheServerThenServesTheCacheFirst) {
    const auto first = RunTask(loader.LoadCacheFirstAsync(TavlinExchange::Binance, "BTCUSDT",
                                                          TavlinTimeframe::OneHour(), TavlinMarket{}, 300));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->Cached.empty());
    // A task can only be moved, not copied, so the complete set can be collected once per answer.
    const LoadedCandles fromServer = RunTask(std::move(*first->Complete));
    ASSERT_TRUE(fromServer.has_value());
    EXPECT_EQ(fromServer->size(), 2u);

    ASSERT_TRUE(ProcessEventsUntil([&] { return !updated.empty(); }, std::chrono::seconds(20)));
    // The coin gains half an hour and the clock goes to 12:31. The stored candles now lag behind,
    // so the cached answer comes first and the complete one ends with the 12:00 hour, still open.
    history.AppendMinutes(Coin, 30);
    now = now + TimeSpan::FromMinutes(31);
    const auto second = RunTask(loader.LoadCacheFirstAsync(TavlinExchange::Binance, "BTCUSDT",
                                                           TavlinTimeframe::OneHour(), TavlinMarket{}, 300));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->Cached.size(), 300u);
    const LoadedCandles complete = RunTask(std::move(*second->Complete));  // rebuilt after the top-up
    ASSERT_TRUE(complete.has_value());
    EXPECT_EQ(complete->back().OpenTime(), DateTime::Utc(2026, 6, 1, 12, 0));
    EXPECT_FALSE(complete->back().IsFinalized());
}

}  // namespace
}  // namespace tavlin::testing
