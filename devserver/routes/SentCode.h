#pragma once

#include <string>

namespace tavlin::devserver {

// A code the development server "mailed": it sends no mail, it keeps and reports the code instead.
struct SentCode {
    std::string Email;
    std::string Purpose;  // "verification" or "password reset"
    std::string Code;

    bool operator==(const SentCode&) const = default;
};

}  // namespace tavlin::devserver
