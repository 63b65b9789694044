#pragma once

#include <string>

namespace tavlin::devserver {

// An account the development server holds from its start, as its options give it.
struct SeededAccount {
    std::string Email;
    std::string Password;
    std::string DisplayName;  // empty: none
    bool Verified = true;
    std::string AcceptedTerms;  // empty: the current terms

    bool operator==(const SeededAccount&) const = default;
};

}  // namespace tavlin::devserver
