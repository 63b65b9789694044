#include "desktop/Views/MainWindow/features/strategy/StrategyDirection.h"

#include <exception>

#include "backtesting/strategy/model/Strategy.h"
#include "client_core/account/SavedStrategy.h"

namespace tavlin {

TradeDirection StrategyDirection(const SavedStrategy& strategy) {
    try {
        return Strategy::ReadStrategyJson(strategy.StrategyJson).Direction;
    } catch (const std::exception&) {
        // A document this version cannot read lists as long, as it did before it was saved elsewhere.
        return TradeDirection::Long;
    }
}

}  // namespace tavlin
