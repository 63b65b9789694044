#pragma once

#include "backtesting/strategy/model/ConditionLogic.h"
#include "backtesting/strategy/model/ConditionOperator.h"
#include "backtesting/strategy/model/LookbackMode.h"
#include "backtesting/strategy/model/OrderType.h"
#include "backtesting/strategy/model/TradeDirection.h"
#include "core/market/WireNames.h"

namespace tavlin {

// The saved names of the strategy enums; documents write and read these enums only through them.
// Each saved name is the member name, matched ignoring case on reading.
struct StrategyWireNames {
    static const WireNames<ConditionOperator>& Operators();
    static const WireNames<LookbackMode>& LookbackModes();
    static const WireNames<ConditionLogic>& Logics();
    static const WireNames<TradeDirection>& Directions();
    static const WireNames<OrderType>& OrderTypes();
};

}  // namespace tavlin
