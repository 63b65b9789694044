#pragma once

#include <optional>

#include "backtesting/engine/intrabar/ExitHit.h"
#include "backtesting/strategy/model/TradeDirection.h"

namespace tavlin {

class Strategy;

// The stop-loss and take-profit prices of one open position, and how a candle's prices meet them.
// A level counts as touched within a tolerance of |level| × 1e-9.
struct ExitLevels {
    bool IsLong = true;
    bool HasStop = false;
    double StopPrice = 0;
    bool HasTarget = false;
    double TargetPrice = 0;

    // Levels at the fractions from the entry price (slippage included), on the losing and the winning side.
    static ExitLevels For(double entryPrice, TradeDirection direction, std::optional<double> stopLossPct,
                          std::optional<double> takeProfitPct);
    // The strategy's stop-loss and take-profit fractions.
    static ExitLevels For(double entryPrice, TradeDirection direction, const Strategy& strategy);

    bool StopTouched(double high, double low) const;
    bool TargetTouched(double high, double low) const;

    // A candle the position was already open at: a gap through a level fills at the open; when both
    // levels lie in the range and the open is beyond neither, the stop is taken and assumed.
    ExitHit ResolveBar(double open, double high, double low) const;
    // The candle in which the entry filled away from the open: its extremes may predate the entry, so
    // only what the close proves counts in the trade's favour.
    ExitHit ResolveAfterEntry(double close, double high, double low) const;
};

}  // namespace tavlin
