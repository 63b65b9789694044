/*
 * Compares finer candles field by field, with times and spans through their own equality and
 * prices through SameValue.
 */
#include "backtesting/engine/intrabar/IntrabarCandle.h"

#include "core/records/ValueEquality.h"

namespace tavlin {

bool IntrabarCandle::operator==(const IntrabarCandle& other) const {
    return OpenTime == other.OpenTime && Span == other.Span && SameValue(Open, other.Open) &&
           SameValue(High, other.High) && SameValue(Low, other.Low) && SameValue(Close, other.Close);
}

}  // namespace tavlin
