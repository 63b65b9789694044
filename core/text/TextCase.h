#pragma once

#include <string>
#include <string_view>

namespace tavlin {

// Culture-invariant case mapping of ASCII letters; other bytes (UTF-8 sequences) pass unchanged,
// so saved names and codes never depend on the user's locale.
std::string ToLowerInvariant(std::string_view text);
std::string ToUpperInvariant(std::string_view text);
// Ordinal comparison ignoring the case of ASCII letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace tavlin
