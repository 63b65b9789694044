#pragma once

#include <optional>
#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the create-account call.
class RegisterRequest {
public:
    std::string Email;
    std::string Password;
    std::optional<std::string> DisplayName;
    std::optional<std::string> AcceptedTermsVersion;  // the terms the user accepted
};

TAVLIN_API_JSON_CONTRACT(RegisterRequest, "RegisterRequest");

}  // namespace tavlin
