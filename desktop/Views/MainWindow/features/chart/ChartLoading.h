#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerDto.h"
#include "client_core/async/CompletionSource.h"
#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/chart/ChartSelection.h"
#include "desktop/Views/MainWindow/features/chart/ChartTimings.h"
#include "desktop/controls/LoadingOverlay.h"

class QTimer;

namespace tavlin {

class ChartCandles;
class ChartSlots;
class CoinCandleLibrary;
struct ChartCandlesChange;
class ICandleLoader;
class ITavlinApiService;
class IWatchlistService;
class MainWindow;

// The chart switch: whenever the shown market, timeframe or range changes, the selected market's
// candles are drawn from the local store first and again when the server's complete set arrives, and
// every view that depends on them is brought up to date in one fixed order. Owns the chart selection,
// the window's candle source, the drawn set and the key it was drawn for, the delayed loading wash, the
// failure texts on the chart, the candle library's warm-up and the account's last-chart reselection.
// UI thread only.
class ChartLoading {
public:
    ChartLoading(MainWindow& window, ICandleLoader& loader, std::shared_ptr<ITavlinApiService> api,
                 CoinCandleLibrary& library, IWatchlistService& watchlist, Logger log, ChartTimings timings);
    // Pending waits end into nothing of the window.
    ~ChartLoading();
    ChartLoading(const ChartLoading&) = delete;
    ChartLoading& operator=(const ChartLoading&) = delete;

    // The chart selection, which the pickers, the watchlist and the last-chart restore set.
    ChartSelection& Selection() { return selection_; }
    const ChartSelection& Selection() const { return selection_; }
    // The selected ticker's id; -1 until a ticker is selected.
    std::int32_t ChartTickerId() const { return chartTickerId_; }
    // A saved strategy's ticker id, put with its market into the selection (no ticker of the list needed).
    void SetChartTickerId(std::int32_t id) { chartTickerId_ = id; }
    // The selection as one text: Kraken|BTCUSD|1d|Spot.
    std::string ChartKey() const { return selection_.ChartKey(); }

    // The window's candle source, made on first use.
    ChartCandles& ChartData();
    // The drawn set (none before the first), its slots, and the ChartKey it was drawn for.
    const std::vector<CandleDto>* Candles() const { return candles_.get(); }
    const std::shared_ptr<const ChartSlots>& ChartSlotMap() const { return chartSlots_; }
    const std::optional<std::string>& LoadedChartKey() const { return loadedChartKey_; }

    // The chart switch; completes once the load was handled. Off the UI thread it moves there first.
    QCoro::Task<> ReloadCandlesAsync();
    // Every change of the candle set: a new set is applied to every view, a live update or gap fill only
    // to the views that follow live candles.
    void OnChartCandlesChanged(const ChartCandlesChange& change);
    void ApplyNewCandleSet(std::shared_ptr<const std::vector<CandleDto>> candles, bool refit);
    // The spinner after the wash delay, unless the switch has drawn, ended or been overtaken by then.
    void ShowChartLoadingSoon(std::uint32_t generation);
    // A message in place of the chart, and over the bottom panel unless it shows portfolios.
    void ShowChartMessage(const QString& text);
    LoadingOverlay& ChartOverlay();
    LoadingOverlay* ResultsOverlay() const { return resultsLoadingOverlay_.data(); }
    // Asks the candle library to refresh the chart coin (urgent) and the watched coins; from the first
    // call on, again every warm-up interval.
    void QueueWarmUp();
    // How many warm-ups ran (each asks for the chart coin and the watched coins).
    int WarmUpRuns() const { return warmUpRuns_; }
    // After an account switch: the default chart, replaced by the account's last one, moved off a market
    // that is gone, its ticker selected, then loaded. Nothing before the ticker list is known.
    QCoro::Task<> ShowAccountLastChartAsync();

    // The chart's market becomes this ticker's (the timeframe stays), with the pill and the data source
    // following; nothing is loaded.
    void SelectTicker(const TickerDto& ticker);
    // At start-up, when no available ticker is selected: the first ticker of the chart's symbol and market
    // (the watchlist build does the same once it exists).
    void SelectChartTickerIfNone();
    // The status bar's data source: the chart exchange's name, with its logo for Kraken.
    void ShowDataSource();

    // At most `limit` candles of the series from `since` on, as the server answers; failures reach the
    // caller.
    static QCoro::Task<std::optional<std::vector<CandleDto>>> FetchCandlesSinceAsync(
        std::shared_ptr<ITavlinApiService> api, ChartSeries series, DateTime since, std::int32_t limit);

    // The strategy workspace's view of the chart: its market, the drawn candles, whether it is offered.
    void FeedStrategyWorkspace();

    // The loading phase: every switch takes the next generation; it has settled once its first set was
    // drawn, its load ended or its market was found gone.
    std::uint32_t LoadGeneration() const { return chartLoadGeneration_; }
    std::uint32_t SettledGeneration() const { return settledLoadGeneration_; }
    const ChartTimings& Timings() const { return timings_; }

private:
    void HideChartOverlay();
    QCoro::Task<> DelayAsync(std::chrono::milliseconds delay);
    DateTime Now() const;

    MainWindow& window_;
    ICandleLoader& loader_;
    std::shared_ptr<ITavlinApiService> api_;
    CoinCandleLibrary& library_;
    IWatchlistService& watchlist_;
    Logger log_;
    ChartTimings timings_;

    ChartSelection selection_ = ChartSelection::DefaultChart();
    std::int32_t chartTickerId_ = -1;
    // Shared with the switch that awaits it, so that a load still running when the window goes finishes
    // on a live object.
    std::shared_ptr<ChartCandles> chartData_;
    std::shared_ptr<const std::vector<CandleDto>> candles_;
    std::shared_ptr<const ChartSlots> chartSlots_;
    std::optional<std::string> loadedChartKey_;
    std::uint32_t chartLoadGeneration_ = 0;
    std::uint32_t settledLoadGeneration_ = 0;
    QPointer<LoadingOverlay> chartLoadingOverlay_;
    QPointer<LoadingOverlay> resultsLoadingOverlay_;
    std::unique_ptr<QTimer> warmUpTimer_;
    int warmUpRuns_ = 0;
    std::vector<CompletionSource<bool>> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
