/*
 * Gives a series point its text form and its equality; the value may be absent, and SameValue
 * receives the optional itself.
 */
#include "backtesting/engine/results/IndicatorSeriesPoint.h"

#include "core/records/RecordTextBuilder.h"
#include "core/records/ValueEquality.h"

namespace tavlin {

std::string IndicatorSeriesPoint::ToString() const {
    return RecordTextBuilder("IndicatorSeriesPoint").Add("Time", Time).Add("Value", Value).Str();
}

bool IndicatorSeriesPoint::operator==(const IndicatorSeriesPoint& other) const {
    return Time == other.Time && SameValue(Value, other.Value);
}

}  // namespace tavlin
