/*
 * Reads version texts into numbers and compares two of them. IsOlder sends both sides through
 * TryParse and leaves the order to the defaulted comparison, which goes from the major number down
 * to the revision.
 */
#include "api_contracts/client/ClientVersion.h"

#include <array>
#include <charconv>

namespace tavlin {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<ClientVersion> ClientVersion::TryParse(std::string_view text) {
    // Together the two cuts keep what stands before the first "+" or "-": "1.4.2-beta+7" is read
    // as "1.4.2", while "-1.2" is left empty and refused.
    text = text.substr(0, text.find('+'));
    text = text.substr(0, text.find('-'));
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;

    std::array<std::int32_t, 4> parts{-1, -1, -1, -1};
    std::size_t count = 0;
    while (true) {
        // Tested before a part is read, so "1.2.3.4.5" is refused and nothing is written past the
        // array.
        if (count == parts.size()) return std::nullopt;
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // Refuses "1..2" and also "1.", whose last dot leaves an empty rest for the next round.
        if (part.empty()) return std::nullopt;
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
        }
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // Digits alone can still be too large: 2147483648 does not fit and refuses the whole text.
        if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
        parts[count++] = value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (count < 2) return std::nullopt;
    return ClientVersion(parts[0], parts[1], parts[2], parts[3]);
}

bool ClientVersion::IsOlder(std::string_view a, std::string_view b) {
    const auto first = TryParse(a);
    const auto second = TryParse(b);
    return first && second && *first < *second;
}

}  // namespace tavlin
