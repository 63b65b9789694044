/*
 * Gives a closed trade its text form and its equality. Both list the stored fields by hand, so a
 * new field has to be added to each.
 */
#include "backtesting/engine/results/Trade.h"

#include "core/records/RecordTextBuilder.h"
#include "core/records/ValueEquality.h"

namespace tavlin {

// The last three entries are computed, not stored: long, 2 units from 100 to 110 with fees of 1
// and 1 and no funding gives GrossPnL 20, PnL 18 and ReturnPct 18 / 200 = 0.09.
std::string Trade::ToString() const {
    return RecordTextBuilder("Trade")
        .Add("EntryTime", EntryTime)
        .Add("EntryPrice", EntryPrice)
        .Add("ExitTime", ExitTime)
        .Add("ExitPrice", ExitPrice)
        .Add("Quantity", Quantity)
        .Add("Direction", Direction)
        .Add("ExitReason", ExitReason)
        .Add("EntryFee", EntryFee)
        .Add("ExitFee", ExitFee)
        .Add("FundingPaid", FundingPaid)
        .Add("StopAssumed", StopAssumed)
        .Add("CheckedInside", CheckedInside)
        .Add("EntryCandle", EntryCandle)
        .Add("GrossPnL", GrossPnL())
        .Add("PnL", PnL())
        .Add("ReturnPct", ReturnPct())
        .Str();
}

// The computed figures are left out, as they follow from the fields compared here.
bool Trade::operator==(const Trade& other) const {
    return EntryTime == other.EntryTime && SameValue(EntryPrice, other.EntryPrice) && ExitTime == other.ExitTime &&
           SameValue(ExitPrice, other.ExitPrice) && SameValue(Quantity, other.Quantity) &&
           Direction == other.Direction && ExitReason == other.ExitReason && SameValue(EntryFee, other.EntryFee) &&
           SameValue(ExitFee, other.ExitFee) && SameValue(FundingPaid, other.FundingPaid) &&
           StopAssumed == other.StopAssumed && CheckedInside == other.CheckedInside && EntryCandle == other.EntryCandle;
}

}  // namespace tavlin
