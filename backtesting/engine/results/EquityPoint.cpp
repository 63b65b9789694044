#include "backtesting/engine/results/EquityPoint.h"

#include "backtesting/engine/results/RecordText.h"
#include "backtesting/engine/results/ValueEquality.h"

namespace tavlin {

std::string EquityPoint::ToString() const {
    return RecordText("EquityPoint").Add("Time", Time).Add("Equity", Equity).Str();
}

bool EquityPoint::operator==(const EquityPoint& other) const {
    return Time == other.Time && SameValue(Equity, other.Equity);
}

}  // namespace tavlin
