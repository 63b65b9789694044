#pragma once

#include <optional>
#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the accept-updated-terms call, which signs in at the same time.
class AcceptTermsRequest {
public:
    std::string Email;
    std::string Password;
    std::optional<std::string> AcceptedTermsVersion;
};

TAVLIN_API_JSON_CONTRACT(AcceptTermsRequest, "AcceptTermsRequest");

}  // namespace tavlin
