/*
 * Sets up a new account's watchlist and example strategies, then scores the examples by backtest.
 * RunOnboardingIfReadyAsync drives it: watchlist, examples, tour, and scoring last. The store is
 * fetched once and held; comparing it with the account's current store after a wait reveals an
 * account switch, and nothing more is then written. Waits are also followed by a test of the
 * shared alive flag before members are used. Only the backtest itself leaves the UI thread, and
 * its result or error comes back through a future.
 */
#include "desktop/Views/MainWindow/features/onboarding/Onboarding.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>

#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/engine/score/TavlinScore.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/IAccountItemStore.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/account/SavedItemStore.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/candles/ICandleLoader.h"
#include "core/errors/Errors.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinTimeframe.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/onboarding/WelcomeTour.h"

namespace tavlin {

namespace {

// What a pool thread hands back of an example's backtest.
struct Score {
    double TotalReturn = 0;
    int Strength = 0;
    // Carries a failure over from the pool thread; ScoreExamplesAsync rethrows it on its own side.
    std::exception_ptr Error;
};

// The backtest reads only what is moved into it, so it may run beside the UI thread.
QFuture<Score> ScoreOnPool(std::vector<CandleDto> candles, Strategy strategy) {
    // QPromise is move-only. Sharing it keeps the lambda copyable and the promise alive until the
    // pool thread is done.
    auto promise = std::make_shared<QPromise<Score>>();
    QFuture<Score> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, candles = std::move(candles), strategy = std::move(strategy)]() mutable {
            Score score;
            try {
                // The other timeframes' candles (GatherMtfFor) come with the strategy workspace.
                const Backtest::TimeframeCandleLists others;
                // Built on locals and captures that outlive it: others is declared first and so
                // destroyed after it.
                const Backtest backtest(candles, nullptr, &others);
                const BacktestResult result = backtest.Run(strategy);
                score.TotalReturn = result.TotalReturn();
                score.Strength = TavlinScore::DetailFor(result).first;
            } catch (...) {
                // A failed backtest still delivers a result, so the future finishes and the
                // awaiting coroutine resumes.
                score.Error = std::current_exception();
            }
            // The result must precede finish(), since a finished promise takes no more results.
            promise->addResult(std::move(score));
            promise->finish();
        });
    return future;
}

// Asks whether the item exists, not what it holds: a stored list without coins would still count.
bool HasWatchlist(IAccountItemStore& store) { return store.Get("watchlist", "main").has_value(); }

}  // namespace

Onboarding::Onboarding(MainWindow& window, IAccountData& accounts, IWatchlistService& watchlist, ICandleLoader& candles,
                       ApiSource api, Logger log)
    : window_(window),
      accounts_(accounts),
      watchlist_(watchlist),
      candles_(candles),
      api_(std::move(api)),
      log_(std::move(log)) {}

Onboarding::~Onboarding() { *alive_ = false; }

// Matches on exchanges A, B and Kraken give Kraken's ticker; with A and B alone, A's wins. The
// exchange name is compared but not parsed here, so a caller that needs the enum must handle a
// name that doesn't parse.
std::optional<TickerDto> Onboarding::FindWithData(const std::string& symbol, TavlinMarket market) const {
    std::optional<TickerDto> first;
    for (const TickerDto& ticker : window_.Live().Tickers()) {
        if (ticker.Symbol != symbol || !ticker.IsActive || !ticker.InceptionDate.has_value()) continue;
        try {
            if (MarketWireNames::ParseWireName(ticker.MarketType) != market) continue;
        } catch (const ArgumentError&) {
            continue;  // a market type this client does not know is no market to offer
        }
        // The default chart's exchange (Kraken) goes first; otherwise the list's order holds.
        if (ticker.ExchangeName == ExchangeWireNames::ToWireName(TavlinExchange::Kraken)) return ticker;
        if (!first) first = ticker;
    }
    return first;
}

QCoro::Task<> Onboarding::RunOnboardingIfReadyAsync() {
    if (onboardingRunning_ || !window_.AccountData().AccountSynced() || window_.Live().Tickers().empty() ||
        !accounts_.HasAccount()) {
        co_return;
    }
    // No suspension lies between the test above and this line, so two calls on the UI thread can't
    // both start a run.
    onboardingRunning_ = true;
    const std::shared_ptr<bool> alive = alive_;
    // Cleared however the run ends: done, failed, or dropped with the window.
    struct Running {
        std::shared_ptr<bool> Alive;
        bool* Flag;
        // Flag points into the Onboarding object, which may be destroyed before this coroutine's
        // frame, hence the question to Alive first.
        ~Running() {
            if (*Alive) *Flag = false;
        }
    } running{alive, &onboardingRunning_};

    const std::shared_ptr<IAccountItemStore> store = accounts_.Store();
    bool showTour = false;

    // The watchlist and the examples have separate markers, so an account that has one can still
    // receive the other.
    if (!HasWatchlist(*store)) {
        std::shared_ptr<ITavlinApiService> api = api_ ? api_() : nullptr;
        // Ends the run before the examples are reached; their key stays unset, so a later run can
        // seed them.
        if (!api) throw InvalidOperationError("No server client for the onboarding defaults.");
        auto fetching = api->GetOnboardingDefaultsAsync();
        const std::optional<OnboardingDefaultsDto> defaults = co_await fetching;
        if (!*alive) co_return;
        // Without defaults, or after an account switch during the request, the watchlist isn't
        // seeded and the tour isn't shown.
        if (defaults && accounts_.Store() == store) {
            std::vector<std::int32_t> ids;
            // A missing list counts as empty. Symbols without a usable spot ticker are dropped,
            // and the rest keep the server's order.
            for (const std::string& symbol : defaults->WatchlistSymbols.value_or(std::vector<std::string>())) {
                if (const auto ticker = FindWithData(symbol, TavlinMarket::Spot)) ids.push_back(ticker->TickerId);
            }
            watchlist_.SeedIfEmpty(ids);
            showTour = true;
            window_.Watch().WarmWatchlistCoins();
        }
    }

    std::vector<SavedStrategy> seeded;
    bool seededNow = false;
    // The store is compared again because the request above may have spanned an account switch.
    if (!store->GetLocal(SeededKey).has_value() && accounts_.Store() == store) {
        seeded = SeedExampleStrategies(*store);
        // Written after the seeding, so an exception there leaves the key absent and the next run
        // tries again. It is written even when no starter had a ticker.
        store->SetLocal(SeededKey, "1");
        seededNow = true;
    }

    // Shown once the examples are in the store, but ahead of the scoring, which may load candles
    // and run a backtest for each.
    if (showTour) window_.Tour().ShowWelcomeTour();

    if (seededNow) {
        auto scoring = ScoreExamplesAsync(store, std::move(seeded));
        // Awaited rather than detached, so onboardingRunning_ stays set until the last example is
        // dealt with.
        co_await scoring;
    }
}

std::vector<SavedStrategy> Onboarding::SeedExampleStrategies(IAccountItemStore& store) {
    // A fixed instant instead of the clock gives the same times on every run. The counter moves
    // only for seeded starters: if the second of three is skipped, the others get base and base
    // minus one minute.
    const DateTime base = DateTime::Utc(2026, 1, 1);
    int counter = 0;
    std::vector<SavedStrategy> seeded;
    for (const StarterStrategy& starter : StarterStrategies::All()) {
        const std::optional<TickerDto> ticker = FindWithData(starter.Symbol, starter.Market);
        if (!ticker) continue;
        SavedStrategy strategy;
        try {
            strategy.Exchange = ExchangeWireNames::ParseWireName(ticker->ExchangeName);
            strategy.Market = MarketWireNames::ParseWireName(ticker->MarketType);
        } catch (const ArgumentError& error) {
            // A ticker of an exchange this client does not know: the example is left out, the others go on.
            log_.Warning(error, "Skipped example {Example}: its market doesn't parse", starter.Id);
            continue;
        }
        strategy.Name = starter.Name;
        strategy.StrategyJson = Strategy::WriteStrategyJson(*starter.Strategy);
        strategy.TickerId = ticker->TickerId;
        strategy.Symbol = ticker->Symbol;
        strategy.Timeframe = TavlinTimeframe::Parse(starter.Timeframe);
        strategy.SavedAtUtc = base - TimeSpan::FromMinutes(counter);
        strategy.Id = starter.Id;
        strategy.IsExample = true;
        strategy.Description = starter.Description;
        SavedItemStore::SeedStrategy(store, strategy);
        // Entered before any scoring starts, so examples still waiting their turn also count as
        // being calculated.
        scoringExampleIds_.insert(strategy.Id);
        seeded.push_back(std::move(strategy));
        ++counter;
    }
    // ReloadStrategies and BuildStrategyList: filled by the strategy workspace.
    return seeded;
}

// Store and examples are taken by value: the coroutine's frame owns them, so they stay valid
// across its waits.
QCoro::Task<> Onboarding::ScoreExamplesAsync(std::shared_ptr<IAccountItemStore> store,
                                             std::vector<SavedStrategy> examples) {
    const std::shared_ptr<bool> alive = alive_;
    for (const SavedStrategy& example : examples) {
        // Declared outside the try so that a switch still passes the erase below before the loop
        // ends.
        bool switched = false;
        try {
            auto loading =
                candles_.LoadAsync(example.Exchange, example.Symbol, example.Timeframe, example.Market, ExampleCandles);
            LoadedCandles candles = co_await loading;
            if (!*alive) co_return;
            // With no candles or just one there is no backtest and no warning; the example stays
            // as seeded.
            if (candles && candles->size() >= 2) {
                Strategy strategy = Strategy::ReadStrategyJson(example.StrategyJson);
                auto backtesting = ScoreOnPool(std::move(*candles), std::move(strategy));
                const Score score = co_await backtesting;
                if (!*alive) co_return;
                // Turns the pool thread's error into an ordinary exception here, so the handler
                // below logs it like a failed load.
                if (score.Error) std::rethrow_exception(score.Error);
                if (accounts_.Store() != store) {
                    switched = true;
                } else {
                    // The copy keeps the example's Id and differs only in return and strength,
                    // then goes through the same seeding call as before.
                    SavedStrategy scored = example;
                    scored.Return = score.TotalReturn;
                    scored.Strength = score.Strength;
                    SavedItemStore::SeedStrategy(*store, scored);
                }
            }
        } catch (const std::exception& error) {
            // One failed example costs only its own score; the loop goes on to the next.
            log_.Warning(error, "Couldn't score example {Example}", example.Id);
        }
        scoringExampleIds_.erase(example.Id);
        // ReloadStrategies and BuildStrategyList: filled by the strategy workspace.
        if (switched) break;
    }
    // None of this run's cards keeps "Calculating results…", also when an account switch cut it short.
    for (const SavedStrategy& example : examples) scoringExampleIds_.erase(example.Id);
}

}  // namespace tavlin
