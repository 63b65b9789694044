#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>

#include "core/market/TavlinTimeframe.h"

namespace tavlin {

// The timeframes of discovery: the ten a scan of all timeframes walks (and the order of the discovery
// centre's groups), a code's label, and the lenient parse of a found strategy's timeframe.
struct DiscoveryTimeframes {
    static constexpr std::array<const char*, 10> DiscoveryScanTimeframes{"5m", "10m", "15m", "30m", "1h",
                                                                         "2h", "4h",  "1d",  "3d",  "1w"};

    // The code's display name ("1 Hour" for "1h"), or the code itself when it does not parse.
    static QString TimeframeLabel(const std::optional<std::string>& code);
    // The code's timeframe, or the shared "1d" timeframe when it does not parse.
    static TavlinTimeframe ParseTimeframeOrDay(const std::optional<std::string>& code);
    // The code's place in DiscoveryScanTimeframes (exact comparison), or the list's length.
    static std::size_t ScanPosition(const std::optional<std::string>& code);
};

}  // namespace tavlin
