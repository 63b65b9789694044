#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/intrabar/ExitHit.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/market/TavlinTimeframe.h"
#include "indicators/catalogue/PriceSeries.h"

namespace tavlin {

// Readable failure messages for resolution answers.
inline void PrintTo(const ExitHit& hit, std::ostream* out) {
    *out << "ExitHit{found " << hit.Found << ", stop " << hit.IsStop << ", price " << hit.Price << ", assumed "
         << hit.StopAssumed << ", checked " << (hit.CheckedInside ? hit.CheckedInside->ToString() : std::string("none"))
         << "}";
}

}  // namespace tavlin

namespace tavlin::testing {

// Signals ride on the volume: 1 asks to enter (judged only while flat), 2 to exit (only in a position).
inline constexpr double Enter = 1;
inline constexpr double Leave = 2;

inline DateTime BarTime(int index, const TavlinTimeframe& timeframe = TavlinTimeframe::OneHour()) {
    return timeframe.AddSteps(DateTime::Utc(2024, 1, 1), index);
}

inline CandleDto MakeBar(int index, double open, double high, double low, double close, double signal = 0,
                         const TavlinTimeframe& timeframe = TavlinTimeframe::OneHour()) {
    return CandleDto(BarTime(index, timeframe), timeframe, open, high, low, close, signal, true);
}

// A strategy that enters and exits exactly where the candles' volumes say, with no costs unless a test
// adds them.
inline Strategy SignalStrategy() {
    Strategy strategy;
    auto entry = std::make_shared<ConditionGroupAND>();
    entry->Add(Condition::Compare(PriceSeries::VolumeRef(), ConditionOperator::IsEqualTo, Enter));
    strategy.Entry.Groups.push_back(entry);
    auto exit = std::make_shared<ConditionGroupAND>();
    exit->Add(Condition::Compare(PriceSeries::VolumeRef(), ConditionOperator::IsEqualTo, Leave));
    strategy.Exit.Groups.push_back(exit);
    strategy.TakerFeeRate = 0;
    strategy.MakerFeeRate = 0;
    strategy.SlippageRate = 0;
    return strategy;
}

}  // namespace tavlin::testing
