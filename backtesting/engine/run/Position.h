#pragma once

#include "backtesting/engine/results/Trade.h"
#include "backtesting/strategy/model/ExitReason.h"
#include "backtesting/strategy/model/TradeDirection.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The open position of a run; there is no pyramiding and no reversal.
struct Position {
    double EntryPrice = 0;  // the fill including slippage
    double Quantity = 0;
    double EntryFee = 0;
    double FundingPaid = 0;  // signed: positive = paid
    TradeDirection Direction = TradeDirection::Long;
    DateTime EntryTime;  // open time of the candle in which the entry filled

    Trade ToTrade(DateTime exitTime, tavlin::ExitReason reason, double exitPrice, double exitFee) const {
        Trade trade;
        trade.EntryTime = EntryTime;
        trade.EntryPrice = EntryPrice;
        trade.ExitTime = exitTime;
        trade.ExitPrice = exitPrice;
        trade.Quantity = Quantity;
        trade.Direction = Direction;
        trade.ExitReason = reason;
        trade.EntryFee = EntryFee;
        trade.ExitFee = exitFee;
        trade.FundingPaid = FundingPaid;
        return trade;
    }
};

}  // namespace tavlin
