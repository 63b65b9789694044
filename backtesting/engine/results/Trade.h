#pragma once

#include <optional>
#include <string>

#include "backtesting/strategy/model/ExitReason.h"
#include "backtesting/strategy/model/TradeDirection.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

// One closed position. Prices include slippage; times are the open times of the entry and exit candles.
struct Trade {
    DateTime EntryTime;
    double EntryPrice = 0;
    DateTime ExitTime;
    double ExitPrice = 0;
    double Quantity = 0;
    TradeDirection Direction = TradeDirection::Long;
    tavlin::ExitReason ExitReason = tavlin::ExitReason::Condition;
    double EntryFee = 0;
    double ExitFee = 0;
    double FundingPaid = 0;  // signed: positive = paid
    // Both levels lay in one candle (or the stop in the entry candle) and nothing proved the order: stop taken.
    bool StopAssumed = false;
    // The span of the finer candle that settled the exit; none when the chart candle alone decided.
    std::optional<TimeSpan> CheckedInside;
    // The exit was settled in the candle in which the entry filled away from the open.
    bool EntryCandle = false;

    double GrossPnL() const {
        return Direction == TradeDirection::Long ? Quantity * (ExitPrice - EntryPrice)
                                                 : Quantity * (EntryPrice - ExitPrice);
    }
    double PnL() const { return GrossPnL() - EntryFee - ExitFee - FundingPaid; }
    // A fraction of the entry notional; 0 without a positive notional.
    double ReturnPct() const {
        const double notional = EntryPrice * Quantity;
        return notional > 0 ? PnL() / notional : 0.0;
    }

    std::string ToString() const;

    bool operator==(const Trade& other) const;
};

}  // namespace tavlin
