#pragma once

#include <QCoro/QCoroTask>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "client_core/logging/Logger.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"

namespace tavlin {

class CoinCandleLibrary;
class IAuthSession;
class ICandleLoader;
class ITavlinApiService;
class MainWindow;
class Strategy;

// The services a backtest run reaches; any may be missing (a window without a server), and a run then
// does without what it would have asked for.
struct BacktestServices {
    std::shared_ptr<ICandleLoader> Candles;
    std::shared_ptr<CoinCandleLibrary> Library;
    std::shared_ptr<IAuthSession> Auth;
    std::shared_ptr<ITavlinApiService> Api;
};

// Turns the builder and the settings form into a strategy and backtests it on the chart's candles: the
// candles of the other timeframes its conditions use are gathered (and kept per market and timeframe until
// the chart reloads), the engine runs synchronously on the UI thread and is timed, the results views are
// filled, and a run that had to assume the stop inside a bar is repeated once with finer candles. Runs are
// numbered; a run that waited stops when a newer one has started. A run never shows an error.
class BacktestRun {
public:
    // The candles of the other timeframes, as the engine takes them.
    using TimeframeCandles = std::unordered_map<TavlinTimeframe, std::vector<CandleDto>>;

    BacktestRun(MainWindow& window, BacktestServices services, Logger log);
    ~BacktestRun();
    BacktestRun(const BacktestRun&) = delete;
    BacktestRun& operator=(const BacktestRun&) = delete;

    // Replaces the services (the window is built before its composition root hands them over).
    void UseServices(BacktestServices services);

    // Starts a run; it completes at once unless it must wait for other-timeframe candles.
    void RunBacktest();
    // The current strategy: the builder's groups and the settings form.
    Strategy BuildStrategy() const;
    // Exchange, symbol and market by member name, and the timeframe code, joined by "|".
    std::string MtfCandleKey(const std::string& timeframeCode) const;
    QCoro::Task<std::optional<TimeframeCandles>> GatherMtfCandlesAsync(Strategy strategy);
    // The same for a given market, without the cache.
    QCoro::Task<std::optional<TimeframeCandles>> GatherMtfFor(Strategy strategy, TavlinExchange exchange,
                                                              std::string symbol, TavlinMarket market);
    void ReportActivatedOnce();
    // Fetches the finer candles of the chart's span on a pool thread, then runs again when they exist.
    void LoadIntrabarThenRerun(int run);

    // Every chart reload empties the other-timeframe cache.
    void ClearMtfCandleCache() { mtfCandleCache_.clear(); }
    const std::map<std::string, std::vector<CandleDto>>& MtfCandleCache() const { return mtfCandleCache_; }

    int RunGeneration() const { return runGeneration_; }
    std::int64_t LastRunMilliseconds() const { return lastRunMilliseconds_; }
    bool ActivatedReported() const { return activatedReported_; }
    bool StrategyOnChart() const { return strategyOnChart_; }
    // A completed run sets it; the strategy library also sets it on a load and clears it with the drawer.
    void SetStrategyOnChart(bool onChart) { strategyOnChart_ = onChart; }
    // Runs that reached the engine, for the tests and benchmarks that count them.
    int EngineRuns() const { return engineRuns_; }

    // Operations of the features still to come, called where a run calls them.
    void RefreshLoadedStrategyUi();                            // the strategy library's
    void UpdateRobustness(const Strategy& strategy, int run);  // the timing robustness's
    void ReportFeatureUsed(const std::string& feature, bool ordinaryUse);

    // The coin-updated event as the UI thread receives it.
    void OnCoinUpdated(std::int32_t tickerId);

private:
    struct Alive;

    QCoro::Task<> RunAsync(int run, Strategy strategy);
    QCoro::Task<> LoadIntrabarAsync(int run, std::string key);
    void CompleteRun(int run, const Strategy& strategy, const TimeframeCandles* other);
    void HookCoinReady();

    MainWindow& window_;
    BacktestServices services_;
    Logger log_;
    std::shared_ptr<Alive> alive_;
    int runGeneration_ = 0;
    std::int64_t lastRunMilliseconds_ = 0;
    bool activatedReported_ = false;
    bool coinReadyHooked_ = false;
    bool strategyOnChart_ = false;
    int engineRuns_ = 0;
    std::map<std::string, std::vector<CandleDto>> mtfCandleCache_;
};

}  // namespace tavlin
