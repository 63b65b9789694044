#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// What the server offers a new account at onboarding.
class OnboardingDefaultsDto {
public:
    // The symbols that seed a new account's watchlist; null when the answer says null.
    std::optional<std::vector<std::string>> WatchlistSymbols = std::vector<std::string>();
};

TAVLIN_API_JSON_CONTRACT(OnboardingDefaultsDto, "OnboardingDefaultsDto");

}  // namespace tavlin
