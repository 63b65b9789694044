#pragma once

#include <optional>

#include "backtesting/strategy/model/OrderType.h"
#include "core/records/ValueEquality.h"

namespace tavlin {

// An entry order waiting for its first fill while the account is flat; at most one at a time.
struct PendingEntryOrder {
    tavlin::OrderType OrderType = tavlin::OrderType::Market;
    double TriggerPrice = 0;
    int BarsRemaining = 0;
    std::optional<double> LimitPrice;  // stop-limit orders only

    bool operator==(const PendingEntryOrder& other) const {
        return OrderType == other.OrderType && SameValue(TriggerPrice, other.TriggerPrice) &&
               BarsRemaining == other.BarsRemaining && SameValue(LimitPrice, other.LimitPrice);
    }
};

}  // namespace tavlin
