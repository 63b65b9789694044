/*
 * Derives the statistics of a finished run from its trades, its two curves and its capital
 * figures. Trade figures loop over the trades on each call, while curve figures are kept in
 * optional members after the first read. For the ratios, a curve becomes a ReturnStats of
 * per-point returns and a yearly scale, which SharpeFrom or SortinoFrom reduces to one number. The
 * static functions take any curve, so the equity and benchmark curves share the same formulas.
 * Curves must be in ascending time order, since the in-market lookup uses a binary search.
 */
#include "backtesting/engine/results/BacktestResult.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "indicators/service/RecycledVectors.h"

namespace tavlin {

namespace {

constexpr double SecondsPerYear = 31'536'000.0;  // 365 days
constexpr double SecondsPerDay = 86'400.0;
constexpr double DaysPerYear = 365.25;
constexpr double Infinity = std::numeric_limits<double>::infinity();

bool IsWinner(const Trade& trade) { return trade.PnL() > 0; }
// Not simply the opposite of IsWinner: a NaN PnL fails both tests, so such a trade counts as
// neither winner nor loser.
bool IsLoser(const Trade& trade) { return trade.PnL() <= 0; }

// Math on a curve with a NaN in it must come out NaN, which std::max would hide.
double MaxPropagatingNaN(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    return a > b ? a : b;
}

// Points per 365-day year from the median spacing of the curve (the upper median for an even count);
// 0 when the median is not positive.
double BarsPerYearOf(std::span<const EquityPoint> curve) {
    std::vector<double> spacings;
    // The curve needs at least two points: the unsigned size minus one would wrap on an empty
    // curve, and one point leaves no median to read. Both callers check this first.
    spacings.reserve(curve.size() - 1);
    for (std::size_t i = 1; i < curve.size(); ++i) {
        spacings.push_back((curve[i].Time - curve[i - 1].Time).TotalSeconds());
    }
    const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
    // Only the middle element has to be in place, so a full sort is not needed. The median also
    // shrugs off gaps: spacings of 60, 60 and 86,400 seconds give 60.
    std::nth_element(spacings.begin(), middle, spacings.end());
    const double median = *middle;
    // Hourly points have a median of 3,600 seconds, which makes 8,760 points per year.
    return median > 0 ? SecondsPerYear / median : 0.0;
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

}  // namespace

// Both curves hold the same element type, so their storage goes to the same recycler; trades and
// indicator series are freed in the usual way.
BacktestResult::~BacktestResult() {
    detail::RecycledVectors<EquityPoint>::Give(std::move(equityCurve_));
    detail::RecycledVectors<EquityPoint>::Give(std::move(benchmarkCurve_));
}

BacktestResult::BacktestResult(std::vector<Trade> trades, std::vector<EquityPoint> equityCurve,
                               std::optional<OpenPositionInfo> openPosition, std::vector<EquityPoint> benchmarkCurve,
                               SeriesMap indicatorSeries, double initialCapital, double finalEquity)
    : trades_(std::move(trades)),
      equityCurve_(std::move(equityCurve)),
      openPosition_(std::move(openPosition)),
      benchmarkCurve_(std::move(benchmarkCurve)),
      indicatorSeries_(std::move(indicatorSeries)),
      initialCapital_(initialCapital),
      finalEquity_(finalEquity) {}

int BacktestResult::WinningTrades() const {
    return static_cast<int>(std::count_if(trades_.begin(), trades_.end(), IsWinner));
}

int BacktestResult::LosingTrades() const {
    return static_cast<int>(std::count_if(trades_.begin(), trades_.end(), IsLoser));
}

double BacktestResult::WinRate() const {
    // Break-even trades stay in the divisor: one win, one loss and one trade at 0 give a third.
    return trades_.empty() ? 0.0 : static_cast<double>(WinningTrades()) / static_cast<double>(trades_.size());
}

double BacktestResult::AvgTradeReturn() const {
    if (trades_.empty()) return 0.0;
    double sum = 0;
    for (const Trade& trade : trades_) sum += trade.ReturnPct();
    return sum / static_cast<double>(trades_.size());
}

double BacktestResult::BestTradePnL() const {
    if (trades_.empty()) return 0.0;
    // Starts from the first trade rather than 0, so a run with nothing but losses reports its
    // smallest loss, not 0.
    double best = trades_.front().PnL();
    for (const Trade& trade : trades_) best = std::max(best, trade.PnL());
    return best;
}

double BacktestResult::WorstTradePnL() const {
    if (trades_.empty()) return 0.0;
    double worst = trades_.front().PnL();
    for (const Trade& trade : trades_) worst = std::min(worst, trade.PnL());
    return worst;
}

double BacktestResult::AvgWinnerPnL() const {
    double sum = 0;
    int count = 0;
    for (const Trade& trade : trades_) {
        if (IsWinner(trade)) {
            sum += trade.PnL();
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / count;
}

double BacktestResult::AvgLoserPnL() const {
    double sum = 0;
    int count = 0;
    for (const Trade& trade : trades_) {
        if (IsLoser(trade)) {
            sum += trade.PnL();
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / count;
}

double BacktestResult::RMultiple() const {
    const double avgLoser = AvgLoserPnL();
    const double avgWinner = AvgWinnerPnL();
    if (avgLoser != 0) return avgWinner / std::abs(avgLoser);  // a NaN loser average lands here too
    // The loser average is 0 both without losers and when the losers all broke even, so either
    // case gives infinity once there is a winner.
    return avgWinner > 0 ? Infinity : 0.0;
}

int BacktestResult::MaxConsecutiveWins() const { return MaxStreak(IsWinner); }

int BacktestResult::MaxConsecutiveLosses() const { return MaxStreak(IsLoser); }

double BacktestResult::ProfitFactor() const {
    double profit = 0;
    double loss = 0;
    for (const Trade& trade : trades_) {
        const double pnl = trade.PnL();
        if (IsWinner(trade)) profit += pnl;
        if (IsLoser(trade)) loss += pnl;
    }
    // Losses add up to a negative sum or 0, so the sign is dropped before dividing: wins of 300
    // against losses of -150 give 2.
    loss = std::abs(loss);
    if (loss > 0) return profit / loss;
    return profit > 0 ? Infinity : 0.0;
}

double BacktestResult::TotalReturn() const {
    return initialCapital_ > 0 ? (finalEquity_ - initialCapital_) / initialCapital_ : 0.0;
}

double BacktestResult::BuyHoldReturn() const {
    // Written as a negated comparison so that a NaN capital is turned away along with 0 and
    // negative ones.
    if (!(initialCapital_ > 0) || benchmarkCurve_.empty()) return 0.0;
    return (benchmarkCurve_.back().Equity - initialCapital_) / initialCapital_;
}

ReturnStats BacktestResult::ReturnsFrom(std::span<const EquityPoint> curve) {
    if (curve.size() < 2) return {};
    std::vector<double> returns;
    returns.reserve(curve.size() - 1);
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const double previous = curve[i - 1].Equity;
        // A fraction of a zero or negative value has no useful meaning, so that step is left out;
        // the list can therefore be shorter than the curve minus one.
        if (previous > 0) returns.push_back((curve[i].Equity - previous) / previous);
    }
    // SharpeFrom divides by the count minus one, so at least two returns are required before the
    // stats are marked Ok.
    if (returns.size() <= 1) return {};
    const double barsPerYear = BarsPerYearOf(curve);
    if (barsPerYear <= 0) return {};
    return {true, std::move(returns), barsPerYear};
}

double BacktestResult::SharpeFrom(const ReturnStats& stats) {
    if (!stats.Ok) return 0.0;
    const double mean = Mean(stats.Returns);
    double squares = 0;
    for (double r : stats.Returns) squares += (r - mean) * (r - mean);
    // Sample deviation, with no risk-free rate taken off the mean. Returns of 0.01, -0.01 and 0.03
    // have a mean of 0.01 and a deviation of 0.02, so the ratio is 0.5 before the yearly scaling.
    const double sd = std::sqrt(squares / static_cast<double>(stats.Returns.size() - 1));
    // A flat series of returns gives 0 instead of a division by zero; a NaN deviation fails this
    // test and carries through to the result.
    if (sd <= 0) return 0.0;
    return mean / sd * std::sqrt(stats.BarsPerYear);
}

double BacktestResult::SortinoFrom(const ReturnStats& stats) {
    if (!stats.Ok) return 0.0;
    const double mean = Mean(stats.Returns);
    double squares = 0;
    for (double r : stats.Returns) {
        if (r < 0) squares += r * r;
    }
    // Divides by the number of all returns, not just the negative ones. For 0.03, -0.02, 0.03 and
    // 0 the squares sum to 0.0004, the downside is 0.01 and the mean is 0.01, so the ratio before
    // scaling is 1.
    const double downside = std::sqrt(squares / static_cast<double>(stats.Returns.size()));
    if (downside <= 0) return 0.0;
    return mean / downside * std::sqrt(stats.BarsPerYear);
}

const ReturnStats& BacktestResult::EquityReturnStats() const {
    // Sharpe and Sortino both read this, so the list of returns is built once for the two of them.
    if (!equityReturnStats_) equityReturnStats_ = ReturnsFrom(equityCurve_);
    return *equityReturnStats_;
}

double BacktestResult::SharpeRatio() const {
    if (!sharpeRatio_) sharpeRatio_ = SharpeFrom(EquityReturnStats());
    return *sharpeRatio_;
}

double BacktestResult::SortinoRatio() const {
    if (!sortinoRatio_) sortinoRatio_ = SortinoFrom(EquityReturnStats());
    return *sortinoRatio_;
}

double BacktestResult::BuyHoldSharpe() const {
    if (!buyHoldSharpe_) buyHoldSharpe_ = SharpeFrom(ReturnsFrom(benchmarkCurve_));
    return *buyHoldSharpe_;
}

const ReturnStats& BacktestResult::InMarketReturns() const {
    if (inMarketReturns_) return *inMarketReturns_;
    // Stored before any work, so each early return below hands out this default value and later
    // calls do not repeat the attempt.
    inMarketReturns_ = ReturnStats{};
    if (equityCurve_.size() < 2 || (trades_.empty() && !openPosition_)) return *inMarketReturns_;

    std::vector<std::pair<DateTime, DateTime>> intervals;
    intervals.reserve(trades_.size() + 1);
    for (const Trade& trade : trades_) intervals.emplace_back(trade.EntryTime, trade.ExitTime);
    // A position still open has no exit time, so it counts as held up to the last point of the
    // curve.
    if (openPosition_) intervals.emplace_back(openPosition_->EntryTime, equityCurve_.back().Time);

    std::vector<double> returns;
    for (const auto& [entry, exit] : intervals) {
        // The first return counted runs from the first point at or after the entry to the next
        // one. With hourly points, a trade from 10:00 to 12:00 takes the returns ending at 11:00
        // and 12:00. A new entry at 12:00 starts with the one ending at 13:00, so back-to-back
        // trades do not count a return twice.
        for (std::size_t i = IndexAtOrAfter(equityCurve_, entry) + 1;
             i < equityCurve_.size() && equityCurve_[i].Time <= exit; ++i) {
            const double previous = equityCurve_[i - 1].Equity;
            if (previous > 0) returns.push_back((equityCurve_[i].Equity - previous) / previous);
        }
    }
    if (returns.size() <= 1) return *inMarketReturns_;
    // Uses the spacing of the whole curve, because the time between separate trades would distort
    // the scale.
    const double barsPerYear = BarsPerYearOf(equityCurve_);
    if (barsPerYear <= 0) return *inMarketReturns_;
    inMarketReturns_ = ReturnStats{true, std::move(returns), barsPerYear};
    return *inMarketReturns_;
}

double BacktestResult::InMarketSharpe() const {
    if (!inMarketSharpe_) inMarketSharpe_ = SharpeFrom(InMarketReturns());
    return *inMarketSharpe_;
}

double BacktestResult::InMarketSortino() const {
    if (!inMarketSortino_) inMarketSortino_ = SortinoFrom(InMarketReturns());
    return *inMarketSortino_;
}

double BacktestResult::MaxDrawdownFrom(std::span<const EquityPoint> curve) {
    // Starting at the lowest double lets the first point set the peak, even when it is negative.
    double peak = std::numeric_limits<double>::lowest();
    double largest = 0;
    for (const EquityPoint& point : curve) {
        peak = MaxPropagatingNaN(peak, point.Equity);
        // Without a positive peak there is nothing to lose a fraction of (a capital of 0 or less).
        const double drawdown = std::isnan(peak) ? peak : (peak > 0 ? (peak - point.Equity) / peak : 0.0);
        // Measured from the highest value so far: 100, 120, 90, 130 gives (120 - 90) / 120 = 0.25,
        // and the later high does not erase it.
        largest = MaxPropagatingNaN(largest, drawdown);
    }
    return largest;
}

double BacktestResult::MaxDrawdown() const {
    if (!maxDrawdown_) maxDrawdown_ = MaxDrawdownFrom(equityCurve_);
    return *maxDrawdown_;
}

TimeSpan BacktestResult::MaxDrawdownDuration() const {
    if (maxDrawdownDuration_) return *maxDrawdownDuration_;
    TimeSpan longest = TimeSpan::Zero();
    if (equityCurve_.size() >= 2) {
        double peakEquity = equityCurve_.front().Equity;
        DateTime peakTime = equityCurve_.front().Time;
        for (const EquityPoint& point : equityCurve_) {
            // Equality ends a drawdown too, so the clock runs from a peak to the first point that
            // matches or beats it. Hourly values of 100, 90, 95 and 100 give three hours.
            if (point.Equity >= peakEquity) {
                longest = std::max(longest, point.Time - peakTime);
                peakEquity = point.Equity;
                peakTime = point.Time;
            }
        }
        longest = std::max(longest, equityCurve_.back().Time - peakTime);  // a drawdown not yet recovered
    }
    maxDrawdownDuration_ = longest;
    return longest;
}

double BacktestResult::CalmarFrom(std::span<const EquityPoint> curve, double initialCapital) {
    if (curve.size() < 2 || !(initialCapital > 0)) return 0.0;
    const double drawdown = MaxDrawdownFrom(curve);
    // Without any drawdown the ratio has no divisor, so it is reported as 0 rather than infinity.
    if (drawdown <= 0) return 0.0;
    const double days = (curve.back().Time - curve.front().Time).TotalSeconds() / SecondsPerDay;
    if (!(days > 0)) return 0.0;
    const double years = days / DaysPerYear;
    // Compound yearly growth: 10,000 becoming 12,100 over 730.5 days is two years at 0.10, and a
    // drawdown of 0.05 then gives a ratio of 2.
    const double growth = std::pow(curve.back().Equity / initialCapital, 1.0 / years) - 1.0;
    return growth / drawdown;
}

double BacktestResult::CalmarRatio() const {
    if (!calmarRatio_) calmarRatio_ = CalmarFrom(equityCurve_, initialCapital_);
    return *calmarRatio_;
}

double BacktestResult::TimeInMarket() const {
    if (timeInMarket_) return *timeInMarket_;
    double share = 0;
    if (equityCurve_.size() >= 2) {
        const double total = (equityCurve_.back().Time - equityCurve_.front().Time).TotalSeconds();
        if (total > 0) {
            double held = 0;
            for (const Trade& trade : trades_) held += (trade.ExitTime - trade.EntryTime).TotalSeconds();
            if (openPosition_) held += (equityCurve_.back().Time - openPosition_->EntryTime).TotalSeconds();
            // Held time can exceed the curve's length when trades overlap or reach past its ends,
            // so the share is capped at 1.
            share = std::clamp(held / total, 0.0, 1.0);
        }
    }
    timeInMarket_ = share;
    return share;
}

const std::vector<MonthlyReturn>& BacktestResult::MonthlyReturns() const {
    if (monthlyReturns_) return *monthlyReturns_;
    struct MonthEnd {
        int year;
        int month;
        double equity;
    };
    std::vector<MonthEnd> months;
    if (equityCurve_.size() > 1) {
        // The calendar is consulted only when a point leaves the month of the one before it.
        std::int64_t monthStart = 0;
        std::int64_t monthEnd = 0;
        std::size_t current = 0;
        for (const EquityPoint& point : equityCurve_) {
            // Months are cut in UTC, so local times are converted first; times of another kind are
            // used as they stand.
            const DateTime utc = point.Time.Kind() == DateTimeKind::Local ? point.Time.ToUniversalTime() : point.Time;
            if (months.empty() || utc.Ticks() < monthStart || utc.Ticks() >= monthEnd) {
                const int year = utc.Year();
                const int month = utc.Month();
                const DateTime first(year, month, 1);
                monthStart = first.Ticks();
                // The end is exclusive, and the month after December 9999 cannot be represented,
                // so the last valid tick plus one takes its place.
                monthEnd = month == 12 && year == 9999 ? DateTime::MaxTicks + 1 : first.AddMonths(1).Ticks();
                // Looks the month up instead of just appending, so a month that is entered again
                // updates its existing entry and is not listed twice.
                const auto found = std::find_if(months.begin(), months.end(),
                                                [&](const MonthEnd& m) { return m.year == year && m.month == month; });
                current = static_cast<std::size_t>(found - months.begin());
                if (found == months.end()) months.push_back({year, month, 0});
            }
            // Overwritten at each point, which leaves the last equity seen in the month.
            months[current].equity = point.Equity;
        }
    }
    std::vector<MonthlyReturn> result;
    result.reserve(months.size());
    double previous = initialCapital_;
    for (const MonthEnd& month : months) {
        // Each month is measured against the end of the listed month before it, and the first
        // against the initial capital. From 10,000, month ends of 11,000 and 9,900 give 0.10 and
        // -0.10.
        result.push_back({month.year, month.month, previous > 0 ? (month.equity - previous) / previous : 0.0});
        previous = month.equity;
    }
    monthlyReturns_ = std::move(result);
    return *monthlyReturns_;
}

std::size_t BacktestResult::IndexAtOrAfter(std::span<const EquityPoint> curve, DateTime time) {
    // The search halves the range, so an unsorted curve would give a meaningless index.
    const auto it = std::lower_bound(curve.begin(), curve.end(), time,
                                     [](const EquityPoint& point, DateTime t) { return point.Time < t; });
    return static_cast<std::size_t>(it - curve.begin());
}

}  // namespace tavlin
