// A new account's onboarding over a real window and this test's development server: the watchlist and
// the examples seeded once per account, the tour opened only for an account without a watchlist, the
// examples scored off the UI thread, and how the run ends after failures and account switches.
#include <gtest/gtest.h>

#include <QTest>
#include <QUrlQuery>
#include <algorithm>

#include "api_contracts/registry/ApiJsonContext.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/IAccountItemStore.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/account/sync/ISyncService.h"
#include "desktop/Views/MainWindow/features/onboarding/Onboarding.h"
#include "desktop/Views/MainWindow/features/onboarding/WelcomeTour.h"
#include "devserver/market/SyntheticMarket.h"
#include "tests/desktop/Views/features/shell/SupportWindow.h"

namespace tavlin::testing {
namespace {

// Drives the onboarding by emitting the sync service's Synced signal on a real window, then reads
// the outcome from the account's store, the watchlist, the tour and the server's request log.
// Start has to come before the first signal, and server answers are scripted before the run that
// should meet them. The fixture's helpers wait for a run to end, read back the saved examples and
// replace the candle route with one whose answers a test can alter. Tables that need a fresh
// account per row call TearDown and SetUp themselves between rows.
class OnboardingTest : public SupportWindowTest {
protected:
    Onboarding& Onboard() { return window->Onboard(); }
    IAccountData& Accounts() { return *services->Services().Get<IAccountData>(); }
    IAccountItemStore& Store() { return *Accounts().Store(); }
    IWatchlistService& Watchlist() { return *services->Services().Get<IWatchlistService>(); }

    // A synchronisation that ended well starts the onboarding; waits until it ended.
    void Synced() {
        emit services->Services().Get<ISyncService>()->Synced();
        // While no run has started, the condition below is already true, so events are pumped
        // first to let the run begin.
        PumpEvents(2);
        // An ASSERT in a helper leaves just the helper; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(WaitUntil([&] { return !Onboard().OnboardingRunning(); }, 60000));
        PumpEvents();
    }
    std::vector<SavedStrategy> Examples() {
        std::vector<SavedStrategy> examples;
        for (SavedStrategy& s : SavedItemStore::LoadStrategies(Store())) {
            if (s.IsExample) examples.push_back(std::move(s));
        }
        return examples;
    }
    // The ticker ids of the market's Kraken spot coins, by symbol.
    std::vector<std::int32_t> KrakenSpotIds(const std::vector<std::string>& symbols) const {
        // Keeps the order of the symbols, because callers compare the result with the ordered
        // watchlist. Each symbol must exist as a Kraken spot market, since the ticker found is
        // used at once.
        std::vector<std::int32_t> ids;
        for (const std::string& symbol : symbols)
            ids.push_back(server->Market().Find("kraken", symbol, "spot")->TickerId);
        return ids;
    }
    // The historical candles as the market serves them, with a hook that may change an answer.
    void ServeCandles(std::function<void(const std::string& symbol, const std::string& timeframe,
                                         std::vector<CandleDto>& candles, devserver::ScriptedResponse& response)>
                          change) {
        // The hook is copied into the responder, so callers may pass a temporary lambda. The
        // responder also reads this fixture's server, so the route must not outlive the fixture.
        server->Http()
            .Route("GET", "/api/candles/historical")
            .Respond([this, change](const devserver::RecordedRequest& r) {
                const QUrlQuery query(QString::fromUtf8(r.Query));
                const auto value = [&](const char* key) {
                    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
                };
                const auto timeframe = TavlinTimeframe::TryParse(value("timeframe"));
                const devserver::SyntheticMarket& market = server->Market();
                const TickerDto* ticker = market.Find(value("exchange"), value("symbol"), value("market"));
                // A request without a limit gets up to 500 candles.
                const int limit = query.hasQueryItem("limit") ? QString::fromStdString(value("limit")).toInt() : 500;
                const auto parse = [](const std::string& text) {
                    // A missing or empty time becomes "no bound" without a parse attempt.
                    return text.empty() ? std::nullopt : DateTime::TryParseIso8601(text);
                };
                std::vector<CandleDto> candles;
                // An unknown ticker or timeframe leaves the list empty. The hook still runs then,
                // so it must cope with no candles.
                if (ticker && timeframe) {
                    candles = market.Candles(*ticker, *timeframe, limit, parse(value("startTime")),
                                             parse(value("endTime")), MarketTime());
                }
                devserver::ScriptedResponse response;
                // The hook comes before the body is written: its changes to the candles reach the
                // client, and a status or delay it sets stays, but a body it sets is overwritten.
                change(value("symbol"), value("timeframe"), candles, response);
                response.Body = QByteArray::fromStdString(ApiJsonContext::Write(candles));
                response.Headers.push_back({"Content-Type", "application/json"});
                return response;
            });
    }
    int CandleRequestsFor(const char* symbol, const char* timeframe) const {
        int count = 0;
        for (const auto& r : server->Http().RequestsTo("/api/candles/historical")) {
            // These are plain substring tests on the raw query, so a value also matches as the
            // start of a longer one. Pass full values such as SOLUSD and 4h.
            if (r.Query.contains(QByteArray("symbol=") + symbol) &&
                r.Query.contains(QByteArray("timeframe=") + timeframe))
                ++count;
        }
        return count;
    }
};

TEST_F(OnboardingTest, OncePerAccountByItsTwoMarkersTable) {
    // The two inputs act independently: the tour depends on the watchlist alone, the examples on
    // the marker alone. The four rows are the four combinations.
    const struct {
        const char* Name;
        bool HasWatchlist;
        bool HasMarker;
        bool ExpectTour;
        bool ExpectExamples;
    } cases[] = {
        {"a new account", false, false, true, true},
        {"a watchlist from another device", true, false, false, true},
        {"examples seeded before, no watchlist", false, true, true, false},
        {"both there", true, true, false, false},
    };
    const std::vector<std::string> ten = {"BTCUSD", "ETHUSD", "SOLUSD",  "XRPUSD", "DOGEUSD",
                                          "ADAUSD", "DOTUSD", "LINKUSD", "LTCUSD", "BCHUSD"};
    // Pins the server's default symbols and their order, on which the watchlist check in the rows
    // relies.
    EXPECT_EQ(server->Activity().WatchlistSymbols(), ten);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        // AVAXUSD is not among the ten defaults, so a watchlist that was replaced or extended
        // would show.
        const std::int32_t watched = KrakenSpotIds({"AVAXUSD"}).front();
        if (c.HasWatchlist) Watchlist().Add(watched);
        if (c.HasMarker) Store().SetLocal(Onboarding::SeededKey, "1");
        // Counting from here leaves out requests made during the start.
        const int asked = RequestsTo("/api/onboarding");
        Synced();

        // An account with a watchlist has no use for the defaults, so they are not requested even
        // when examples are to be seeded, as in the second row.
        EXPECT_EQ(RequestsTo("/api/onboarding") - asked, c.HasWatchlist ? 0 : 1);
        EXPECT_EQ(Watchlist().GetTickerIds(), c.HasWatchlist ? std::vector<std::int32_t>{watched} : KrakenSpotIds(ten));
        EXPECT_EQ(window->Tour().Overlay() != nullptr, c.ExpectTour);
        // The marker stands at the end of each row, also where it was there before.
        EXPECT_EQ(Store().GetLocal(Onboarding::SeededKey), std::optional<std::string>("1"));
        const auto examples = Examples();
        ASSERT_EQ(examples.size(), c.ExpectExamples ? StarterStrategies::All().size() : 0u);
        for (const SavedStrategy& example : examples) {
            SCOPED_TRACE(example.Id);
            // Synced waits for the end of the run, scoring included, so the results must be there
            // by now.
            EXPECT_TRUE(example.Return.has_value());
            ASSERT_TRUE(example.Strength.has_value());
            EXPECT_GE(*example.Strength, 0);
            EXPECT_LE(*example.Strength, 100);
        }
        EXPECT_TRUE(Onboard().ScoringExampleIds().empty());
        if (c.ExpectExamples) {
            // The tour's last button finds the Golden Cross example.
            ASSERT_TRUE(window->Tour().FirstExample().has_value());
            EXPECT_EQ(window->Tour().FirstExample()->Id, "example-golden-cross");
        }
        // A later synchronisation finds the account onboarded.
        window->Tour().ShowWelcomeTour();
        // The rows with a watchlist have no open tour yet, so one is shown first and then closed.
        // After that, an overlay found below could come only from the second run.
        QTest::keyClick(window->Tour().PrimaryButton(), Qt::Key_Escape);
        PumpEvents();
        const int again = RequestsTo("/api/onboarding");
        Synced();
        EXPECT_EQ(RequestsTo("/api/onboarding"), again);
        EXPECT_EQ(window->Tour().Overlay(), nullptr);
        // The framework has already called SetUp and will call TearDown at the end. This pair
        // keeps that balance and gives the next row a fresh window and account.
        TearDown();
        SetUp();
    }
}

TEST_F(OnboardingTest, SeedingFollowsTheTickerListTable) {
    const struct {
        const char* Name;
        // Edits the list handed to the window, not the server's market.
        std::function<void(std::vector<TickerDto>&)> Change;
        std::vector<std::string> Ids;  // in order, each one minute older than the one before
    } cases[] = {
        {"every starter has a market",
         [](std::vector<TickerDto>&) {},
         {"example-golden-cross", "example-rsi-mean-reversion", "example-macd-crossover", "example-trend-pullback",
          "example-tavlin-tide", "example-trend-breakdown-short"}},
        {"no SOLUSD: the counter skips it",
         [](std::vector<TickerDto>& tickers) {
             // The RSI example is the one that needs SOLUSD. With it gone, the MACD example moves
             // from two minutes before the base to one, because a skipped starter uses up no step.
             std::erase_if(tickers, [](const TickerDto& t) { return t.Symbol == "SOLUSD"; });
         },
         {"example-golden-cross", "example-macd-crossover", "example-trend-pullback", "example-tavlin-tide",
          "example-trend-breakdown-short"}},
        {"ETHUSD on an exchange this client doesn't know: skipped, the rest seeded",
         [](std::vector<TickerDto>& tickers) {
             for (TickerDto& t : tickers) {
                 // The Golden Cross example is the one on ETHUSD, so an unknown exchange name
                 // there must cost just that starter.
                 if (t.Symbol == "ETHUSD") t.ExchangeName = "gemini";
             }
         },
         {"example-rsi-mean-reversion", "example-macd-crossover", "example-trend-pullback", "example-tavlin-tide",
          "example-trend-breakdown-short"}},
        {"BTCUSD delisted everywhere",
         [](std::vector<TickerDto>& tickers) {
             for (TickerDto& t : tickers) {
                 // Two starters need BTCUSD, the Tide and the breakdown short, so four of six
                 // remain.
                 if (t.Symbol == "BTCUSD") t.IsActive = false;
             }
         },
         {"example-golden-cross", "example-rsi-mean-reversion", "example-macd-crossover", "example-trend-pullback"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        // A watchlist stands already: only the examples are seeded.
        Watchlist().Add(KrakenSpotIds({"AVAXUSD"}).front());
        // A copy is changed and given to the window before the run, so seeding works on the
        // changed list while the server's market stays whole.
        std::vector<TickerDto> tickers = server->Market().Tickers();
        c.Change(tickers);
        window->Live().ApplyTickers(tickers);
        Synced();
        const auto examples = Examples();
        // Equal sizes plus a match for each expected id mean that no other example was saved.
        ASSERT_EQ(examples.size(), c.Ids.size());
        const DateTime base = DateTime::Utc(2026, 1, 1);
        for (std::size_t i = 0; i < c.Ids.size(); ++i) {
            const auto found = std::find_if(examples.begin(), examples.end(),
                                            [&](const SavedStrategy& s) { return s.Id == c.Ids[i]; });
            ASSERT_NE(found, examples.end()) << c.Ids[i];
            // The third id has i = 2 and is saved at 23:58 on the day before the base. Distinct
            // times give the examples a fixed order.
            EXPECT_EQ(found->SavedAtUtc, std::optional<DateTime>(base - TimeSpan::FromMinutes(static_cast<double>(i))))
                << c.Ids[i];
            EXPECT_EQ(found->Exchange, TavlinExchange::Kraken);
            EXPECT_TRUE(found->Description.has_value());
        }
        // Nothing of a skipped starter lingers as "Calculating results…".
        EXPECT_TRUE(Onboard().ScoringExampleIds().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(OnboardingTest, AStarterWithOneCandleIsNotScoredAndLeavesTheList) {
    ServeCandles([](const std::string& symbol, const std::string&, std::vector<CandleDto>& candles,
                    devserver::ScriptedResponse&) {
        // Leaves just the last candle. The empty check matters, as end() - 1 is not valid on an
        // empty vector.
        if (symbol == "SOLUSD" && !candles.empty()) candles.erase(candles.begin(), candles.end() - 1);
    });
    Start();
    Synced();
    const auto examples = Examples();
    ASSERT_EQ(examples.size(), 6u);
    for (const SavedStrategy& example : examples) {
        // The SOLUSD example is still saved with the other five; it just has neither return nor
        // strength.
        const bool one = example.Symbol == "SOLUSD";
        EXPECT_EQ(example.Return.has_value(), !one) << example.Id;
        EXPECT_EQ(example.Strength.has_value(), !one) << example.Id;
    }
    EXPECT_TRUE(Onboard().ScoringExampleIds().empty());
}

TEST_F(OnboardingTest, AnAccountSwitchMidRunStopsTheScoringAndClearsItsIds) {
    ServeCandles([](const std::string& symbol, const std::string& timeframe, std::vector<CandleDto>&,
                    devserver::ScriptedResponse& response) {
        // Holds back the first example's candles for 1.5 seconds, so that the logout below falls
        // inside its backtest.
        if (symbol == "ETHUSD" && timeframe == "1d") response.Delay = std::chrono::milliseconds(1500);
    });
    Start();
    // The signal is emitted directly, because the Synced helper would wait until the run is over.
    emit services->Services().Get<ISyncService>()->Synced();
    // The six ids are listed together before the first score is in, so this moment comes while the
    // run waits for the delayed candles.
    ASSERT_TRUE(WaitUntil([&] { return Onboard().ScoringExampleIds().size() == 6; }));
    EXPECT_TRUE(Onboard().OnboardingRunning());
    // A second start while it runs returns at once.
    const int asked = RequestsTo("/api/onboarding");
    RunTask(Onboard().RunOnboardingIfReadyAsync());
    EXPECT_EQ(RequestsTo("/api/onboarding"), asked);

    // The delayed answer is still due at this point, so the run finds the account changed when it
    // resumes.
    RunTask(Session()->LogoutAsync());
    ASSERT_TRUE(WaitUntil([&] { return !Onboard().OnboardingRunning(); }, 30000));
    // The first example's backtest ended in the other account: the loop stopped there, and no card of
    // the old account keeps "Calculating results…".
    EXPECT_TRUE(Onboard().ScoringExampleIds().empty());
    // The SOLUSD example is next in the list; a request for its candles would mean that the loop
    // went on.
    EXPECT_EQ(CandleRequestsFor("SOLUSD", "4h"), 0);
    // Giving up because of an account switch is not a failed score and must leave no warning.
    EXPECT_EQ(services->Log().Count(LogLevel::Warning, "Couldn't score example"), 0u);

    // Back in the first account: its examples stand unscored, and a later run does not seed them again.
    RunTask(Session()->LoginAsync(devserver::DevServer::DevAccountEmail, devserver::DevServer::DevAccountPassword));
    ASSERT_TRUE(WaitUntil([&] { return Accounts().HasAccount(); }));
    PumpEvents(20);
    const auto examples = Examples();
    ASSERT_EQ(examples.size(), 6u);
    // No result may be written for the first example either, though its backtest had begun.
    for (const SavedStrategy& example : examples) EXPECT_FALSE(example.Return.has_value()) << example.Id;
}

TEST_F(OnboardingTest, FailedOrUselessDefaultsAndFailedScoresTable) {
    // The onboarding defaults fail: no watchlist and no tour now; the next synchronisation tries again.
    server->Http().Route("GET", "/api/onboarding").RespondOnce(devserver::ScriptedResponse::Error(500, "down"));
    // The error is scripted for one answer, so the second Synced below gets the real defaults.
    Start();
    Synced();
    EXPECT_TRUE(Watchlist().GetTickerIds().empty());
    // Not even an empty entry may be stored after the failure, so that the account still looks new
    // to the next run.
    EXPECT_FALSE(Store().Get("watchlist", "main").has_value());
    EXPECT_EQ(window->Tour().Overlay(), nullptr);
    Synced();
    EXPECT_EQ(Watchlist().GetTickerIds().size(), 10u);
    EXPECT_NE(window->Tour().Overlay(), nullptr);
    TearDown();
    SetUp();

    // Only unknown symbols: nothing to watch, and the tour still opens.
    server->Http()
        .Route("GET", "/api/onboarding")
        .RespondOnce(devserver::ScriptedResponse::Json(R"({"watchlistSymbols":["NOPEUSD","BTCUSDX"]})"));
    Start();
    Synced();
    // Neither symbol matches a ticker. Unlike the failure above, the request itself succeeded, so
    // the tour opens over an empty watchlist.
    EXPECT_TRUE(Watchlist().GetTickerIds().empty());
    EXPECT_NE(window->Tour().Overlay(), nullptr);
    TearDown();
    SetUp();

    // Every example's candles fail: each leaves the list; none keeps a result.
    ServeCandles([](const std::string&, const std::string&, std::vector<CandleDto>&,
                    devserver::ScriptedResponse& response) { response.Status = 500; });
    Start();
    Synced();
    // Failed scores still let the run end and take their ids out of the list.
    EXPECT_TRUE(Onboard().ScoringExampleIds().empty());
    for (const SavedStrategy& example : Examples()) EXPECT_FALSE(example.Return.has_value()) << example.Id;
}

TEST_F(OnboardingTest, NothingHappensBeforeASynchronisationOrWhileSignedOut) {
    Start();
    // Called directly and without the signal, so the run has to stop before it asks the server or
    // writes the marker.
    RunTask(Onboard().RunOnboardingIfReadyAsync());  // no good synchronisation yet
    EXPECT_EQ(RequestsTo("/api/onboarding"), 0);
    // A marker written now would keep the examples from being seeded later.
    EXPECT_FALSE(Store().GetLocal(Onboarding::SeededKey).has_value());
    TearDown();
    SetUp();
    Start(false);
    // Signed out, even the signal must lead to no request and no scoring.
    Synced();
    EXPECT_EQ(RequestsTo("/api/onboarding"), 0);
    EXPECT_TRUE(Onboard().ScoringExampleIds().empty());
}

}  // namespace
}  // namespace tavlin::testing
