/*
 * Converts market values to wire names and back; both directions read the same table, built on the
 * first call.
 */
#include "core/market/TavlinMarket.h"

#include "core/market/LowerCaseWireNames.h"

namespace tavlin {

namespace {
const detail::LowerCaseWireNames<TavlinMarket, 3>& Names() {
    // A name's position is its enum number, so "futures" at index 1 belongs to Futures.
    static const detail::LowerCaseWireNames<TavlinMarket, 3> names({"spot", "futures", "margin"},
                                                                   "Unknown market type: ");
    return names;
}
}  // namespace

const std::string& MarketWireNames::ToWireName(TavlinMarket market) { return Names().ToWireName(market); }

TavlinMarket MarketWireNames::ParseWireName(std::optional<std::string_view> text) { return Names().Parse(text); }

}  // namespace tavlin
