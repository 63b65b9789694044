/*
 * Turns an entry price and optional stop and target fractions into price levels, then decides
 * whether a candle closes the position and at what price. For builds the levels, and both
 * resolvers ask StopTouched and TargetTouched about the candle's range. They also pass a single
 * price as both high and low, which asks whether that one price lies at or beyond a level.
 */
#include "backtesting/engine/intrabar/ExitLevels.h"

#include <algorithm>
#include <cmath>

#include "backtesting/strategy/model/Strategy.h"

namespace tavlin {

namespace {

// Scales with the level, so rounding in the percentage arithmetic does not hide a touch at large
// or small prices.
double Tolerance(double level) { return std::abs(level) * 1e-9; }

}  // namespace

// Long at 100 with fractions 0.05 and 0.1 gives a stop of 95 and a target of 110; a short gives
// 105 and 90. A missing fraction leaves its Has flag false, and the price of 0 then means nothing.
ExitLevels ExitLevels::For(double entryPrice, TradeDirection direction, std::optional<double> stopLossPct,
                           std::optional<double> takeProfitPct) {
    ExitLevels levels;
    levels.IsLong = direction == TradeDirection::Long;
    if (stopLossPct) {
        levels.HasStop = true;
        levels.StopPrice = levels.IsLong ? entryPrice * (1 - *stopLossPct) : entryPrice * (1 + *stopLossPct);
    }
    if (takeProfitPct) {
        levels.HasTarget = true;
        levels.TargetPrice = levels.IsLong ? entryPrice * (1 + *takeProfitPct) : entryPrice * (1 - *takeProfitPct);
    }
    return levels;
}

ExitLevels ExitLevels::For(double entryPrice, TradeDirection direction, const Strategy& strategy) {
    return For(entryPrice, direction, strategy.StopLossPct, strategy.TakeProfitPct);
}

bool ExitLevels::StopTouched(double high, double low) const {
    if (!HasStop) return false;
    return IsLong ? low <= StopPrice + Tolerance(StopPrice) : high >= StopPrice - Tolerance(StopPrice);
}

bool ExitLevels::TargetTouched(double high, double low) const {
    if (!HasTarget) return false;
    return IsLong ? high >= TargetPrice - Tolerance(TargetPrice) : low <= TargetPrice + Tolerance(TargetPrice);
}

ExitHit ExitLevels::ResolveBar(double open, double high, double low) const {
    const bool stop = StopTouched(high, low);
    const bool target = TargetTouched(high, low);
    if (!stop && !target) return ExitHit::None();
    const bool openBeyondStop = StopTouched(open, open);
    const bool openBeyondTarget = TargetTouched(open, open);

    bool isStop = stop;
    // An open already past the target settles the order: long, stop 95, target 110, open 112, low
    // 94 exits at 112 as a target.
    if (stop && target && openBeyondTarget) isStop = openBeyondStop;

    // A long stop and a short target lie below the open; the worse (for a stop) or better (for a
    // target) of open and level is the fill.
    double price;
    if (isStop) {
        price = IsLong ? std::min(open, StopPrice) : std::max(open, StopPrice);
    } else {
        price = IsLong ? std::max(open, TargetPrice) : std::min(open, TargetPrice);
    }
    return ExitHit::At(isStop, price, stop && target && !openBeyondStop && !openBeyondTarget);
}

ExitHit ExitLevels::ResolveAfterEntry(double close, double high, double low) const {
    if (StopTouched(high, low)) {
        const bool closeBeyondStop = StopTouched(close, close);
        // A close beyond the stop proves the stop was crossed after the entry, so the only doubt
        // left is whether the target came first.
        return ExitHit::At(true, StopPrice, closeBeyondStop ? TargetTouched(high, low) : true);
    }
    if (TargetTouched(close, close)) return ExitHit::At(false, TargetPrice, false);
    return ExitHit::None();
}

}  // namespace tavlin
