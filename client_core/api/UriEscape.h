#pragma once

#include <string>
#include <string_view>

namespace tavlin {

// Percent-encodes every byte outside RFC 3986's unreserved set (ASCII letters, digits, "-", ".", "_",
// "~"), upper-case hexadecimal: for path segments and query values. Text is taken as UTF-8 bytes.
std::string EscapeUriDataString(std::string_view text);

}  // namespace tavlin
