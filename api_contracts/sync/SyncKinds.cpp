/*
 * Holds two fixed lists of kind names, each built on its first call and then shared by reference.
 */
#include "api_contracts/sync/SyncKinds.h"

namespace tavlin {

const std::vector<std::string>& SyncKinds::All() {
    static const std::vector<std::string> kinds{"strategy",   "portfolio", "watchlist",
                                                "indicators", "drawings",  "settings"};
    return kinds;
}

// A subset of All, so spellings must match there exactly.
const std::vector<std::string>& SyncKinds::StrategyKinds() {
    static const std::vector<std::string> kinds{"strategy", "portfolio"};
    return kinds;
}

}  // namespace tavlin
