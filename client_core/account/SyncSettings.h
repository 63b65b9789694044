#pragma once

namespace tavlin {

// The account's synchronisation setting, itself a synchronised item ("settings", "main").
struct SyncSettings {
    bool SyncStrategiesAndPortfolios = false;
};

}  // namespace tavlin
