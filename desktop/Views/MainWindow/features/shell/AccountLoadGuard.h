#pragma once

#include <map>
#include <optional>
#include <string>

#include "api_contracts/values/Uuid.h"

namespace tavlin {

// For each kind of account item the window saves, the account whose item was loaded last. A saver asks
// before it writes, so that values shown before the open account's item was read (defaults, or the
// previous account's) never reach that account, and nothing guarded is saved while signed out.
class AccountLoadGuard {
public:
    static constexpr const char* ChartPrefs = "chartPrefs";
    static constexpr const char* Timeframes = "timeframes";
    static constexpr const char* Indicators = "indicators";
    static constexpr const char* Drawings = "drawings";
    static constexpr const char* Strategies = "strategies";
    static constexpr const char* Portfolios = "portfolios";

    // The open account's item of this key was read (also when nothing was stored); with none open the
    // key is forgotten.
    void Mark(const std::string& key, const std::optional<Uuid>& open);
    bool IsLoaded(const std::string& key, const std::optional<Uuid>& open) const;

private:
    std::map<std::string, Uuid> loaded_;
};

}  // namespace tavlin
