#pragma once

#include "backtesting/strategy/model/TradeDirection.h"

namespace tavlin {

struct SavedStrategy;

// The side a saved strategy trades, read from its document; long when the document cannot be read.
TradeDirection StrategyDirection(const SavedStrategy& strategy);

}  // namespace tavlin
