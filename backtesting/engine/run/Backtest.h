#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backtesting/engine/intrabar/ExitHit.h"
#include "backtesting/engine/intrabar/ExitLevels.h"
#include "backtesting/engine/intrabar/IntrabarCandles.h"
#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/engine/run/PendingEntryOrder.h"
#include "backtesting/strategy/evaluation/BarContext.h"
#include "core/market/TavlinTimeframe.h"
#include "indicators/catalogue/CandleList.h"
#include "indicators/service/IndicatorPointList.h"

namespace tavlin {

class CandleDto;
class IIndicator;
class Strategy;

// Runs one strategy bar by bar over one ordered candle list: fills or expires a pending entry order,
// exits at the open after an exit signal, resolves stop-loss and take-profit inside the bar, judges the
// signal at the close, charges funding and marks the account to market.
//
// The backtest keeps references to what it is given; the caller keeps those alive and unchanged while
// it runs. Several backtests may run at once; one series cache must not be shared by concurrent runs.
class Backtest {
public:
    // Computed points by series key ("SMA(20)", "SMA(20)@4h"), reused across runs by the caller.
    using PointsCache = std::unordered_map<std::string, IndicatorPointList>;
    // Candles of the other timeframes the conditions use, each list in ascending time order.
    using TimeframeCandleLists = std::unordered_map<TavlinTimeframe, std::vector<CandleDto>>;

    explicit Backtest(const std::vector<CandleDto>& candles, PointsCache* seriesCache = nullptr,
                      const TimeframeCandleLists* timeframeCandles = nullptr,
                      const IntrabarCandles* intrabar = nullptr);
    // The backtest would outlive a temporary list.
    explicit Backtest(std::vector<CandleDto>&& candles, PointsCache* seriesCache = nullptr,
                      const TimeframeCandleLists* timeframeCandles = nullptr,
                      const IntrabarCandles* intrabar = nullptr) = delete;

    const std::vector<CandleDto>& Candles() const { return *candles_; }
    PointsCache* SeriesCache() const { return seriesCache_; }
    const TimeframeCandleLists* TimeframeCandles() const { return timeframeCandles_; }
    const IntrabarCandles* Intrabar() const { return intrabar_; }

    // May be called again; it changes nothing of the backtest but adds to a supplied series cache.
    // Errors of the indicator computations and of the condition evaluation propagate.
    BacktestResult Run(const Strategy& strategy) const;

    // Whether and where the stop or the target of a position was hit in one chart candle, walking the
    // finer candles inside it when they can settle the order of events.
    ExitHit FindExit(const CandleDto& candle, bool entryInside, double rawFillPrice, const ExitLevels& levels) const;

    // The raw fill price of the order on a candle, or none when the candle does not reach it.
    static std::optional<double> TryFill(const PendingEntryOrder& order, bool isLong, double open, double high,
                                         double low);
    // The order an entry signal at a close places.
    static PendingEntryOrder PlaceOrder(const Strategy& strategy, double close);
    // Per chart candle, the index of the last candle of the other list that has closed by the end of the
    // chart candle, or -1: a higher-timeframe candle becomes visible only once it has closed.
    static std::vector<int> BuildTimeframeIndex(const std::vector<CandleDto>& chartCandles,
                                                const std::vector<CandleDto>& otherCandles);
    // Splits the points into one series per component, filed under label + key suffix.
    static void AddIndicatorSeries(SeriesDictionary& dictionary, const std::string& label,
                                   const IndicatorPointList& points);

private:
    struct PreparedSeries;
    struct RunState;
    struct Bar;
    struct RunColumns;

    // The price series and every series the strategy's conditions read, with the index maps of the other
    // timeframes.
    PreparedSeries ComputeAllIndicators(const Strategy& strategy, const CandleColumns& chartColumns) const;

    // The steps of one bar, in their order.
    // 1. The pending entry order fills, waits or expires.
    static void FillPendingOrder(const Strategy& strategy, RunState& state, const Bar& bar);
    // 2. The exit decided at the previous close happens at this open.
    static void ExitAtOpen(const Strategy& strategy, RunState& state, const Bar& bar);
    // 3. Stop-loss and take-profit inside the bar.
    void ExitAtStopOrTarget(const Strategy& strategy, RunState& state, const Bar& bar) const;
    // 4. The signal at the close places an order or decides an exit.
    static void ActOnSignal(const Strategy& strategy, RunState& state, BarContext& context, std::size_t index,
                            const Bar& bar);
    // 5. Funding for a position open at the bar's end.
    static void ChargeFunding(const Strategy& strategy, RunState& state, const Bar& bar);
    // 6. Mark to market.
    static void MarkToMarket(RunState& state, const Bar& bar);

    static void ClosePosition(RunState& state, double exitPrice, double feeRate, ExitReason reason, DateTime exitTime);
    // The position still open after the last candle, not closed.
    std::optional<OpenPositionInfo> ReportOpenPosition(const RunState& state) const;
    // Every chart series under its key, every series of another timeframe under key@code.
    // The run's columns are handed on (moved out) as the price series and the chart's time list.
    BacktestResult::SeriesMap BuildIndicatorSeries(PreparedSeries& prepared, RunColumns& chartColumns) const;

    // FindExit over the bar's prices from the run's columns.
    ExitHit FindExitIn(const Bar& bar, bool entryInside, double rawFillPrice, const ExitLevels& levels) const;
    // The finer candles of the chart candle's own period; false without finer candles.
    template <class TVisit>
    bool WalkFinerWindow(const CandleDto& candle, TVisit&& visit) const;
    // Computes the indicator (or takes its points from the series cache) and files its series; a component
    // that comes as columns goes to columns when given, otherwise into slots.
    void ComputeSeries(SeriesDictionary& dictionary, ColumnDictionary* columns, const IIndicator& indicator,
                       const std::string& label, CandleList candles, const std::string& cacheKey) const;

    const std::vector<CandleDto>* candles_;
    PointsCache* seriesCache_;
    const TimeframeCandleLists* timeframeCandles_;
    const IntrabarCandles* intrabar_;
};

}  // namespace tavlin
