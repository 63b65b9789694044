#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "core/market/TavlinTimeframe.h"
#include "core/time/DateTime.h"

namespace tavlin {

// A strategy in the user's library. The strategy document travels as opaque text.
struct SavedStrategy {
    std::string Name;
    std::string StrategyJson;
    std::int32_t TickerId = 0;
    std::string Symbol;
    TavlinExchange Exchange = TavlinExchange::Binance;
    TavlinMarket Market = TavlinMarket::Spot;
    TavlinTimeframe Timeframe;
    std::optional<DateTime> SavedAtUtc;
    std::optional<double> Return;  // fraction: 0.25 for 25 %
    std::optional<std::int32_t> Strength;
    std::string Id = NewId();
    bool AutoNamed = false;
    bool IsExample = false;
    std::optional<std::string> Description;

    // A fresh UUID, dashed and lower-case.
    static std::string NewId();
    // The name, with " · #" and the id's last four characters for generated names, so alike ones differ.
    std::string DisplayLabel() const;

    friend bool operator==(const SavedStrategy& a, const SavedStrategy& b);
};

}  // namespace tavlin
