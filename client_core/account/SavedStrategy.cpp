/*
 * Creates ids for saved strategies, builds their on-screen labels and compares them field by
 * field.
 */
#include "client_core/account/SavedStrategy.h"

#include "api_contracts/values/Uuid.h"

namespace tavlin {

namespace {
// Two unset times compare equal, and an unset time differs from any set one.
std::optional<std::int64_t> TicksOf(const std::optional<DateTime>& time) {
    return time ? std::optional<std::int64_t>(time->Ticks()) : std::nullopt;
}
}  // namespace

std::string SavedStrategy::NewId() { return Uuid::NewRandom().ToString(); }

std::string SavedStrategy::DisplayLabel() const {
    if (!AutoNamed || Id.empty()) {
        return Name;
    }
    // An id of four characters or fewer is used whole. An auto-named "RSI" whose id ends in 9f3a
    // shows as "RSI · #9f3a".
    const std::string tail = Id.size() > 4 ? Id.substr(Id.size() - 4) : Id;
    return Name + " \u00b7 #" + tail;
}

bool operator==(const SavedStrategy& a, const SavedStrategy& b) {
    return a.Name == b.Name && a.StrategyJson == b.StrategyJson && a.TickerId == b.TickerId && a.Symbol == b.Symbol &&
           a.Exchange == b.Exchange && a.Market == b.Market && a.Timeframe == b.Timeframe &&
           TicksOf(a.SavedAtUtc) == TicksOf(b.SavedAtUtc) && a.Return == b.Return && a.Strength == b.Strength &&
           a.Id == b.Id && a.AutoNamed == b.AutoNamed && a.IsExample == b.IsExample && a.Description == b.Description;
}

}  // namespace tavlin
