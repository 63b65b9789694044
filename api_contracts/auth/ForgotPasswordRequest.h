#pragma once

#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the forgotten-password call.
class ForgotPasswordRequest {
public:
    std::string Email;
};

TAVLIN_API_JSON_CONTRACT(ForgotPasswordRequest, "ForgotPasswordRequest");

}  // namespace tavlin
