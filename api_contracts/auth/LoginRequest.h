#pragma once

#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the sign-in call.
class LoginRequest {
public:
    std::string Email;
    std::string Password;
};

TAVLIN_API_JSON_CONTRACT(LoginRequest, "LoginRequest");

}  // namespace tavlin
