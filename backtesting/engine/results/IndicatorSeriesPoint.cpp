#include "backtesting/engine/results/IndicatorSeriesPoint.h"

#include "backtesting/engine/results/RecordText.h"
#include "backtesting/engine/results/ValueEquality.h"

namespace tavlin {

std::string IndicatorSeriesPoint::ToString() const {
    return RecordText("IndicatorSeriesPoint").Add("Time", Time).Add("Value", Value).Str();
}

bool IndicatorSeriesPoint::operator==(const IndicatorSeriesPoint& other) const {
    return Time == other.Time && SameValue(Value, other.Value);
}

}  // namespace tavlin
