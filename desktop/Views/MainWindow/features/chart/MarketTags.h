#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "core/market/TavlinExchange.h"

namespace tavlin {

class Border;

// The small labels that go beside a market's symbol in lists, the ticker picker and strategy views.
struct MarketTags {
    // Anything but a spot market wears the FUT tag, margin included: false for none or blank, else true
    // unless the text contains "spot" in any case.
    static bool IsFuturesMarket(std::optional<std::string_view> marketType);
    // A row's tooltip: "Market Data: Kraken".
    static std::string MarketDataText(TavlinExchange exchange);

    // The amber "FUT" pill.
    static Border* FuturesTag();
    // A neutral pill with the text, "DELISTED" or "EXAMPLE".
    static Border* SmallTag(const QString& text);
};

}  // namespace tavlin
