/*
 * Gives an equity point its text form and its equality, which compares the time directly and the
 * amount through SameValue.
 */
#include "backtesting/engine/results/EquityPoint.h"

#include "core/records/RecordTextBuilder.h"
#include "core/records/ValueEquality.h"

namespace tavlin {

std::string EquityPoint::ToString() const {
    return RecordTextBuilder("EquityPoint").Add("Time", Time).Add("Equity", Equity).Str();
}

bool EquityPoint::operator==(const EquityPoint& other) const {
    return Time == other.Time && SameValue(Equity, other.Equity);
}

}  // namespace tavlin
