#pragma once

#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the verify-e-mail call.
class VerifyEmailRequest {
public:
    std::string Email;
    std::string Code;  // the code that the server e-mailed
};

TAVLIN_API_JSON_CONTRACT(VerifyEmailRequest, "VerifyEmailRequest");

}  // namespace tavlin
