#pragma once

#include <string>
#include <vector>

namespace tavlin {

// The kinds of account item that synchronisation moves, compared case-sensitively.
class SyncKinds {
public:
    // Every kind: "strategy", "portfolio", "watchlist", "indicators", "drawings", "settings".
    static const std::vector<std::string>& All();
    // "strategy" and "portfolio": synchronised only while the account's strategies-and-portfolios switch is on.
    static const std::vector<std::string>& StrategyKinds();
};

}  // namespace tavlin
