#pragma once

#include <optional>
#include <string>

#include "api_contracts/json/ApiJsonContract.h"

namespace tavlin {

// The body of the support call.
class SupportMessageDto {
public:
    std::string Category = "feedback";      // feedback, bug or question
    std::string Message;                    // trimmed; never empty when sent
    std::optional<std::string> Email;       // where to reply, when there is an address
    std::optional<std::string> AppVersion;  // major.minor.build
    std::optional<std::string> Os;          // the operating system's description
    std::optional<std::string> AppLog;      // the recent-log excerpt, when the user asked to include it
};

TAVLIN_API_JSON_CONTRACT(SupportMessageDto, "SupportMessageDto");

}  // namespace tavlin
