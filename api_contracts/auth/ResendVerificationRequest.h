#pragma once

#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the resend-verification call.
class ResendVerificationRequest {
public:
    std::string Email;
};

TAVLIN_API_JSON_CONTRACT(ResendVerificationRequest, "ResendVerificationRequest");

}  // namespace tavlin
