#pragma once

#include <optional>
#include <string>

#include "api_contracts/auth/AuthUserDto.h"
#include "api_contracts/json/ApiJsonContract.h"
#include "core/time/DateTime.h"

namespace tavlin {

// The answer of the sign-in, create-account, accept-terms, verify-e-mail and refresh calls.
class AuthResponse {
public:
    std::string AccessToken;  // the bearer token of later calls
    std::string RefreshToken;
    DateTime AccessTokenExpiresAt;
    std::optional<AuthUserDto> User = AuthUserDto();  // null when the answer says null
    bool VerificationRequired = false;                // the address must be verified before the account can be used
    bool TermsAcceptanceRequired = false;             // updated terms must be accepted before signing in
};

TAVLIN_API_JSON_CONTRACT(AuthResponse, "AuthResponse");

}  // namespace tavlin
