#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "backtesting/engine/results/EquityPoint.h"
#include "backtesting/engine/results/MonthlyReturn.h"
#include "backtesting/engine/results/OpenPositionInfo.h"
#include "backtesting/engine/results/ReturnStats.h"
#include "backtesting/engine/results/SeriesPointList.h"
#include "backtesting/engine/results/Trade.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

// What one backtest run produced, and every statistic derived from it. The stored members never change,
// so the expensive statistics are computed on first read and kept; a result is read by one thread at a time.
class BacktestResult {
public:
    // Every series the run computed, price series included; "key@timeframe" for other timeframes.
    using SeriesMap = std::map<std::string, SeriesPointList, std::less<>>;

    BacktestResult() = default;
    BacktestResult(const BacktestResult&) = default;
    BacktestResult(BacktestResult&&) = default;
    BacktestResult& operator=(const BacktestResult&) = default;
    BacktestResult& operator=(BacktestResult&&) = default;
    // The curves' room goes back to be filled by the next run.
    ~BacktestResult();
    BacktestResult(std::vector<Trade> trades, std::vector<EquityPoint> equityCurve,
                   std::optional<OpenPositionInfo> openPosition, std::vector<EquityPoint> benchmarkCurve,
                   SeriesMap indicatorSeries, double initialCapital, double finalEquity);

    // In the order the positions closed.
    const std::vector<Trade>& Trades() const { return trades_; }
    // One point per candle.
    const std::vector<EquityPoint>& EquityCurve() const { return equityCurve_; }
    const std::optional<OpenPositionInfo>& OpenPosition() const { return openPosition_; }
    // Buy-and-hold from the first entry on; empty without any entry.
    const std::vector<EquityPoint>& BenchmarkCurve() const { return benchmarkCurve_; }
    const SeriesMap& IndicatorSeries() const { return indicatorSeries_; }
    double InitialCapital() const { return initialCapital_; }
    double FinalEquity() const { return finalEquity_; }

    // Trades. A winner has PnL > 0; a loser PnL <= 0, so break-even trades are losers.
    int WinningTrades() const;
    int LosingTrades() const;
    double WinRate() const;
    double AvgTradeReturn() const;
    double BestTradePnL() const;
    double WorstTradePnL() const;
    double AvgWinnerPnL() const;
    double AvgLoserPnL() const;
    // Average winner over the size of the average loser; +infinity with winners and no loss.
    double RMultiple() const;
    int MaxConsecutiveWins() const;
    int MaxConsecutiveLosses() const;
    // Gross profit over gross loss; +infinity with profit and no loss.
    double ProfitFactor() const;

    // Account returns, as fractions of the initial capital.
    double TotalReturn() const;
    double BuyHoldReturn() const;

    const ReturnStats& EquityReturnStats() const;
    double SharpeRatio() const;
    double SortinoRatio() const;
    double BuyHoldSharpe() const;
    // Returns only while a position was held.
    const ReturnStats& InMarketReturns() const;
    double InMarketSharpe() const;
    double InMarketSortino() const;

    double MaxDrawdown() const;
    TimeSpan MaxDrawdownDuration() const;
    double CalmarRatio() const;
    double TimeInMarket() const;
    const std::vector<MonthlyReturn>& MonthlyReturns() const;

    static ReturnStats ReturnsFrom(std::span<const EquityPoint> curve);
    static double SharpeFrom(const ReturnStats& stats);
    static double SortinoFrom(const ReturnStats& stats);
    static double MaxDrawdownFrom(std::span<const EquityPoint> curve);
    static double CalmarFrom(std::span<const EquityPoint> curve, double initialCapital);
    // The first index whose time is at or after the given time; the curve's size when there is none.
    static std::size_t IndexAtOrAfter(std::span<const EquityPoint> curve, DateTime time);

    // The longest run of consecutive trades matching the test.
    template <class TPredicate>
    int MaxStreak(TPredicate&& matches) const {
        int longest = 0;
        int current = 0;
        for (const Trade& trade : trades_) {
            current = matches(trade) ? current + 1 : 0;
            if (current > longest) longest = current;
        }
        return longest;
    }

private:
    std::vector<Trade> trades_;
    std::vector<EquityPoint> equityCurve_;
    std::optional<OpenPositionInfo> openPosition_;
    std::vector<EquityPoint> benchmarkCurve_;
    SeriesMap indicatorSeries_;
    double initialCapital_ = 0;
    double finalEquity_ = 0;

    mutable std::optional<ReturnStats> equityReturnStats_;
    mutable std::optional<ReturnStats> inMarketReturns_;
    mutable std::optional<std::vector<MonthlyReturn>> monthlyReturns_;
    mutable std::optional<double> maxDrawdown_;
    mutable std::optional<double> sharpeRatio_;
    mutable std::optional<double> sortinoRatio_;
    mutable std::optional<double> calmarRatio_;
    mutable std::optional<double> inMarketSharpe_;
    mutable std::optional<double> inMarketSortino_;
    mutable std::optional<double> buyHoldSharpe_;
    mutable std::optional<double> timeInMarket_;
    mutable std::optional<TimeSpan> maxDrawdownDuration_;
};

}  // namespace tavlin
