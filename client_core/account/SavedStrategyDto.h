#pragma once

#include "client_core/account/SavedStrategy.h"

namespace tavlin {

// The stored form of a saved strategy: the timeframe as its code, and text members that may be null.
struct SavedStrategyDto {
    std::optional<std::string> Name;
    std::optional<std::string> StrategyJson;
    std::int32_t TickerId = 0;
    std::optional<std::string> Symbol;
    std::int32_t Exchange = 0;  // the exchange's number
    std::int32_t Market = 0;    // the market's number
    std::optional<std::string> Timeframe;
    std::optional<DateTime> SavedAtUtc;
    std::optional<double> Return;
    std::optional<std::int32_t> Strength;
    std::optional<std::string> Id;
    bool AutoNamed = false;
    bool IsExample = false;
    std::optional<std::string> Description;

    static SavedStrategyDto From(const SavedStrategy& strategy);
    // Raises ArgumentError for an unknown timeframe code; an empty id gives way to the fallback.
    SavedStrategy ToModel(const std::string& fallbackId) const;
};

}  // namespace tavlin
