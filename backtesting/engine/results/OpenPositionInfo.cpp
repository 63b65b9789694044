/*
 * Gives an open position its text form and its equality, both covering the same eight fields.
 */
#include "backtesting/engine/results/OpenPositionInfo.h"

#include "core/records/RecordTextBuilder.h"
#include "core/records/ValueEquality.h"

namespace tavlin {

std::string OpenPositionInfo::ToString() const {
    // The fields appear in the text in the order they are added here.
    return RecordTextBuilder("OpenPositionInfo")
        .Add("Direction", Direction)
        .Add("EntryTime", EntryTime)
        .Add("EntryPrice", EntryPrice)
        .Add("Quantity", Quantity)
        .Add("LastBarTime", LastBarTime)
        .Add("LastBarClose", LastBarClose)
        .Add("UnrealizedPnL", UnrealizedPnL)
        .Add("EntryFee", EntryFee)
        .Str();
}

// Times and direction use plain equality, while prices, quantity, profit and fee go through
// SameValue; a new field has to be added here and in ToString.
bool OpenPositionInfo::operator==(const OpenPositionInfo& other) const {
    return Direction == other.Direction && EntryTime == other.EntryTime && SameValue(EntryPrice, other.EntryPrice) &&
           SameValue(Quantity, other.Quantity) && LastBarTime == other.LastBarTime &&
           SameValue(LastBarClose, other.LastBarClose) && SameValue(UnrealizedPnL, other.UnrealizedPnL) &&
           SameValue(EntryFee, other.EntryFee);
}

}  // namespace tavlin
