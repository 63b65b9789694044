#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "api_contracts/market/TickerDto.h"
#include "client_core/account/SavedStrategy.h"
#include "client_core/logging/Logger.h"
#include "core/market/TavlinMarket.h"

namespace tavlin {

class IAccountData;
class IAccountItemStore;
class ICandleLoader;
class ITavlinApiService;
class IWatchlistService;
class MainWindow;

// A new account's welcome, done once per account after a good synchronisation: an empty watchlist
// filled with the server's suggested coins (and the tour shown), the example strategies put into the
// strategy list, then each example backtested off the UI thread so that its card shows a return and a
// strength. The once-only markers lie in the account's own store: the "watchlist"/"main" item and the
// local key "examples_seeded".
class Onboarding {
public:
    using ApiSource = std::function<std::shared_ptr<ITavlinApiService>()>;

    static constexpr const char* SeededKey = "examples_seeded";
    static constexpr int ExampleCandles = 500;

    Onboarding(MainWindow& window, IAccountData& accounts, IWatchlistService& watchlist, ICandleLoader& candles,
               ApiSource api, Logger log);
    ~Onboarding();
    Onboarding(const Onboarding&) = delete;
    Onboarding& operator=(const Onboarding&) = delete;

    // Does nothing while a run goes on, before a good synchronisation, without tickers or while signed
    // out. A failure ends the run (faulted); the markers not yet written stay absent, for the next one.
    QCoro::Task<> RunOnboardingIfReadyAsync();
    // The active ticker of the symbol with a history and the market, Kraken's first.
    std::optional<TickerDto> FindWithData(const std::string& symbol, TavlinMarket market) const;
    // Seeds every starter that has a ticker (never over a synchronised copy), each one minute older than
    // the one before; their ids join scoringExampleIds.
    std::vector<SavedStrategy> SeedExampleStrategies(IAccountItemStore& store);
    // Backtests each example on 500 candles on a pool thread and keeps its return and strength. Every id
    // of the run leaves scoringExampleIds when it ends, scored, failed or cut short by an account switch.
    QCoro::Task<> ScoreExamplesAsync(std::shared_ptr<IAccountItemStore> store, std::vector<SavedStrategy> examples);

    bool OnboardingRunning() const { return onboardingRunning_; }
    // Examples whose backtest still runs: their cards say "Calculating results…".
    const std::set<std::string>& ScoringExampleIds() const { return scoringExampleIds_; }

private:
    MainWindow& window_;
    IAccountData& accounts_;
    IWatchlistService& watchlist_;
    ICandleLoader& candles_;
    ApiSource api_;
    Logger log_;
    bool onboardingRunning_ = false;
    std::set<std::string> scoringExampleIds_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
