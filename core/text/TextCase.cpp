/*
 * Maps and compares text byte by byte through two small helpers that change nothing but ASCII
 * letters.
 */
#include "core/text/TextCase.h"

namespace tavlin {

namespace {
// The offset from 'A' is reapplied to 'a', so 'C' (offset 2) becomes 'c'.
constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string ToLowerInvariant(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = Lower(c);
    return result;
}

std::string ToUpperInvariant(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = Upper(c);
    return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The mapping keeps the byte count, so texts of different sizes cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

}  // namespace tavlin
