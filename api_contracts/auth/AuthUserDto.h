#pragma once

#include <optional>
#include <string>

#include "api_contracts/json/ApiJsonContract.h"
#include "api_contracts/values/Uuid.h"

namespace tavlin {

// The signed-in account inside AuthResponse.
class AuthUserDto {
public:
    Uuid Id;
    std::string Email;
    std::optional<std::string> DisplayName;
};

TAVLIN_API_JSON_CONTRACT(AuthUserDto, "AuthUserDto");

}  // namespace tavlin
