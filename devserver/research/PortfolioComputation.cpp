/*
 * Turns a portfolio request into one combined result. Run checks the shares, reads the strategies
 * and gives each its part of the capital, then has the pool fetch candles and run the backtests
 * over the span from CommonSpan. Back on the calling thread, it walks the runs in request order,
 * moves skipped shares to cash and lets SumCurves merge the equity curves. Return, drawdown and
 * ratios come from the merged curve, the win rate from the pooled trades.
 */
#include "devserver/research/PortfolioComputation.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/results/BacktestResult.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/market/TavlinTimeframe.h"
#include "devserver/research/WorkerPool.h"

namespace tavlin::devserver {
namespace {

std::string Named(const PortfolioConstituentDto& c) {
    return "\xE2\x80\x9C" + (c.Name.empty() ? c.Id : c.Name) + "\xE2\x80\x9D: ";
}

TimeSpan BarOf(const PortfolioConstituentDto& c) {
    const std::optional<TavlinTimeframe> frame = TavlinTimeframe::TryParse(c.Timeframe);
    if (!frame) throw std::runtime_error(Named(c) + "the server doesn't know the timeframe \"" + c.Timeframe + "\".");
    return frame->ApproximateSpan();
}

// What one constituent's run left behind.
struct SliceRun {
    // Set when there were no candles; Result then stays empty and must not be read.
    bool Skipped = false;
    std::optional<BacktestResult> Result;
};

}  // namespace

// With 1h and 4h constituents the finest bar is 1h, so the span is 5000 hours, a little over 208
// days, and the 4h strategy gets about 1250 bars. An unknown timeframe throws here, before any
// candles are fetched.
PortfolioComputation::Span PortfolioComputation::CommonSpan(const std::vector<PortfolioConstituentDto>& constituents,
                                                            DateTime now) {
    std::optional<TimeSpan> finest;
    for (const PortfolioConstituentDto& c : constituents) {
        const TimeSpan bar = BarOf(c);
        if (!finest || bar < *finest) finest = bar;
    }
    // The one-hour fallback applies only to an empty list, which Run has already refused.
    const TimeSpan bar = finest.value_or(TimeSpan::FromHours(1));
    return {now - TimeSpan::FromTicks(bar.Ticks() * SpanBars), now};
}

// Expects each curve oldest first. With cash 100, slice A of capital 500 worth 510 at t1 and 520
// at t3, and slice B of capital 400 worth 390 at t2, the sums are 1010, 1000 and 1010.
std::vector<EquityPoint> PortfolioComputation::SumCurves(const std::vector<Slice>& slices, double cash) {
    std::vector<DateTime> times;
    for (const Slice& slice : slices) {
        for (const EquityPoint& point : slice.Curve) times.push_back(point.Time);
    }
    std::sort(times.begin(), times.end());
    // Unique removes only neighbouring equals, so the sort has to come first.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::vector<EquityPoint> sum(times.size());
    // For each slice, the number of its points at or before the current time; it only moves
    // forward, so each curve is read once.
    std::vector<std::size_t> next(slices.size(), 0);
    for (std::size_t t = 0; t < times.size(); ++t) {
        double equity = cash;
        for (std::size_t s = 0; s < slices.size(); ++s) {
            const std::vector<EquityPoint>& curve = slices[s].Curve;
            while (next[s] < curve.size() && curve[next[s]].Time <= times[t]) ++next[s];
            // A count of zero means the slice hasn't reached its first bar and still holds its
            // capital; otherwise the last counted point is its current value.
            equity += next[s] == 0 ? slices[s].Capital : curve[next[s] - 1].Equity;
        }
        sum[t] = EquityPoint{times[t], equity};
    }
    return sum;
}

std::optional<PortfolioJobResult> PortfolioComputation::Run(const PortfolioJobRequest& request, DateTime now,
                                                            const CandlesOf& candlesOf, unsigned workers,
                                                            const std::atomic<bool>& canceled,
                                                            const Finished& finished) {
    static const std::vector<PortfolioConstituentDto> none;
    const std::vector<PortfolioConstituentDto>& constituents = request.Constituents ? *request.Constituents : none;
    if (constituents.empty()) throw std::runtime_error("A portfolio needs at least one strategy.");
    const double capital = request.TotalCapital;
    // Written as a negation so that NaN is refused as well; the allocation check below works the
    // same way.
    if (!(capital > 0)) throw std::runtime_error("A portfolio's capital must be above zero.");
    double allocated = 0;
    for (const PortfolioConstituentDto& c : constituents) {
        if (!(c.AllocationPercent >= 0 && c.AllocationPercent <= 100)) {
            throw std::runtime_error(Named(c) + "an allocation must lie between 0% and 100%.");
        }
        allocated += c.AllocationPercent;
    }
    // The small slack lets through totals that pass 100 only by rounding of the shares.
    if (allocated > 100.0001) throw std::runtime_error("The allocations total more than 100%.");

    // Every document is read before any work: one this server can't read fails the job, named.
    std::vector<Strategy> strategies;
    strategies.reserve(constituents.size());
    for (const PortfolioConstituentDto& c : constituents) {
        try {
            strategies.push_back(Strategy::ReadStrategyJson(c.StrategyJson));
        } catch (const std::exception& error) {
            throw std::runtime_error(Named(c) + error.what());
        }
        // Replaces the capital saved in the document: 25% of 10000 runs with 2500. The same
        // formula gives sliceCapital below, and the two must agree for the contribution to be
        // right.
        strategies.back().InitialCapital = capital * c.AllocationPercent / 100;
    }
    const Span span = CommonSpan(constituents, now);

    // One slot per constituent, written only by the piece with its index, so no lock is needed and
    // the order of finishing doesn't matter.
    std::vector<SliceRun> runs(constituents.size());
    const auto makeWorker = [&]() -> WorkerPool::Piece {
        return [&](std::size_t index) {
            try {
                // Called from the pool's workers, so with more than one of them candlesOf must
                // bear concurrent calls.
                const std::vector<CandleDto> candles = candlesOf(constituents[index], span);
                if (candles.empty()) {
                    runs[index].Skipped = true;
                } else {
                    Backtest::PointsCache cache;  // this slice's own
                    runs[index].Result = Backtest(candles, &cache).Run(strategies[index]);
                }
            } catch (const std::exception& error) {
                // Errors from the fetch and from the engine both get the constituent's name, as
                // the pool's caller couldn't tell whose run failed.
                throw std::runtime_error(Named(constituents[index]) + error.what());
            }
        };
    };
    if (!WorkerPool::Run(runs.size(), workers, canceled, makeWorker, finished)) return std::nullopt;

    PortfolioJobResult result;
    result.InitialCapital = capital;
    // Clamped because the slack above allows a total slightly over 100, which would make the free
    // capital negative.
    result.FreeCapital = capital * std::max(0.0, 100 - allocated) / 100;
    std::vector<Slice> slices;
    double cash = result.FreeCapital;
    std::vector<Trade> trades;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const PortfolioConstituentDto& c = constituents[i];
        const double sliceCapital = capital * c.AllocationPercent / 100;
        if (runs[i].Skipped) {
            result.Skipped->push_back(c.Name.empty() ? c.Id : c.Name);
            // Only the cash in the curve grows, not the reported FreeCapital: with 1000 in shares
            // of 60% and 30%, skipping the second leaves FreeCapital at 100 and raises cash to
            // 400.
            cash += sliceCapital;
            continue;
        }
        const BacktestResult& run = *runs[i].Result;
        slices.push_back({run.EquityCurve(), sliceCapital});
        // Appended slice by slice, not sorted by time; that is enough because the trades are only
        // counted.
        trades.insert(trades.end(), run.Trades().begin(), run.Trades().end());
        PortfolioConstituentResultDto share;
        share.Id = c.Id;
        share.Label = c.Name;
        share.AllocatedCapital = sliceCapital;
        share.AllocationPercent = c.AllocationPercent;
        share.SliceReturn = run.TotalReturn();
        // A slice that starts with 2500 and ends at 2750 contributes 250.
        share.DollarContribution = run.FinalEquity() - sliceCapital;
        result.Constituents->push_back(std::move(share));
    }
    const std::vector<EquityPoint> curve = SumCurves(slices, cash);
    for (const EquityPoint& point : curve) result.EquityCurve->push_back(EquityPointDto{point.Time, point.Equity});
    // The curve is empty when every constituent was skipped; the capital is then unchanged and the
    // return is 0.
    result.FinalCapital = curve.empty() ? capital : curve.back().Equity;
    result.TotalReturn = (result.FinalCapital - capital) / capital;
    const ReturnStats stats = BacktestResult::ReturnsFrom(curve);
    result.SharpeRatio = BacktestResult::SharpeFrom(stats);
    result.SortinoRatio = BacktestResult::SortinoFrom(stats);
    result.MaxDrawdown = curve.empty() ? 0 : BacktestResult::MaxDrawdownFrom(curve);
    // A trade that ends at exactly zero counts in the total but not as a win.
    const auto winners = std::count_if(trades.begin(), trades.end(), [](const Trade& t) { return t.PnL() > 0; });
    result.TotalTrades = static_cast<std::int32_t>(trades.size());
    result.WinRate = trades.empty() ? 0.0 : static_cast<double>(winners) / static_cast<double>(trades.size());
    return result;
}

}  // namespace tavlin::devserver
