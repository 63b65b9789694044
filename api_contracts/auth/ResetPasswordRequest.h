#pragma once

#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the reset-password call.
class ResetPasswordRequest {
public:
    std::string Email;
    std::string Code;  // the reset code that the server e-mailed
    std::string NewPassword;
};

TAVLIN_API_JSON_CONTRACT(ResetPasswordRequest, "ResetPasswordRequest");

}  // namespace tavlin
