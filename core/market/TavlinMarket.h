#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/enums/EnumInfo.h"

namespace tavlin {

enum class TavlinMarket { Spot = 0, Futures = 1, Margin = 2 };

template <>
struct EnumInfo<TavlinMarket> {
    static constexpr std::string_view Name = "TavlinMarket";
    static constexpr std::pair<TavlinMarket, std::string_view> Members[] = {
        {TavlinMarket::Spot, "Spot"}, {TavlinMarket::Futures, "Futures"}, {TavlinMarket::Margin, "Margin"}};
};

struct MarketWireNames {
    // ArgumentError "Unknown market type: <number>" outside the declared values.
    static const std::string& ToWireName(TavlinMarket market);
    // Lower-cases (no trimming) and matches the three names; ArgumentError "Unknown market type: <text>".
    static TavlinMarket ParseWireName(std::optional<std::string_view> text);
};

}  // namespace tavlin
