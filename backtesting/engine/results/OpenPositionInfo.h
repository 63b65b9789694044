#pragma once

#include <string>

#include "backtesting/strategy/model/TradeDirection.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The position still open after the last candle, valued at that candle's close (fees and funding not deducted).
struct OpenPositionInfo {
    TradeDirection Direction = TradeDirection::Long;
    DateTime EntryTime;
    double EntryPrice = 0;
    double Quantity = 0;
    DateTime LastBarTime;
    double LastBarClose = 0;
    double UnrealizedPnL = 0;
    double EntryFee = 0;

    std::string ToString() const;

    bool operator==(const OpenPositionInfo& other) const;
};

}  // namespace tavlin
