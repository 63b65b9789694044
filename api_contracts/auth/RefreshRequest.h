#pragma once

#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the token-refresh call.
class RefreshRequest {
public:
    std::string RefreshToken;
};

TAVLIN_API_JSON_CONTRACT(RefreshRequest, "RefreshRequest");

}  // namespace tavlin
