/*
 * Creates, parses, prints and hashes 128-bit identities. Both parsers end in ReadDigits, which
 * turns text into sixteen bytes in reading order, and the two printing methods walk the bytes in
 * that same order, so printed text parses back to an equal value.
 */
#include "api_contracts/values/Uuid.h"

#include <random>

namespace tavlin {

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

// The -1 for any other character lets the caller test both digits of a pair at once.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 32 hexadecimal digits, skipping a hyphen wherever the 36-character form has one when hyphens are due.
std::optional<Uuid> ReadDigits(std::string_view text, bool hyphenated) {
    // This length check keeps every index below in range: 32 digits, plus 4 hyphens when they are
    // due.
    if (text.size() != (hyphenated ? 36u : 32u)) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        // Hyphens come before these bytes, which puts them at text positions 8, 13, 18 and 23.
        if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        const int high = HexValue(text[pos]);
        const int low = HexValue(text[pos + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit is the high half: "a1" gives 10 * 16 + 1 = 161.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
        pos += 2;
    }
    return Uuid(bytes);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

Uuid Uuid::NewRandom() {
    // Each thread seeds its own engine once, so no lock is needed.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; i += 8) {
        const std::uint64_t value = engine();
        for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
    }
    // Only the top bits are replaced: 0xc7 becomes 0x47 here and would become 0x87 on the next
    // line.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::TryParseExact(std::string_view text) { return ReadDigits(text, true); }

std::optional<Uuid> Uuid::TryParse(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    // 36 characters plus a matching pair. A mixed pair falls through to the last line, where 38
    // characters fit neither length.
    if (text.size() == 38 &&
        ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')'))) {
        return ReadDigits(text.substr(1, 36), true);
    }
    return ReadDigits(text, text.size() == 36);
}

std::string Uuid::ToString() const {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Same byte positions as in ReadDigits; the two must agree.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(HexDigits[bytes_[i] >> 4]);
        text.push_back(HexDigits[bytes_[i] & 0x0f]);
    }
    return text;
}

std::string Uuid::ToHexString() const {
    std::string text;
    text.reserve(32);
    for (const std::uint8_t byte : bytes_) {
        text.push_back(HexDigits[byte >> 4]);
        text.push_back(HexDigits[byte & 0x0f]);
    }
    return text;
}

}  // namespace tavlin

// Packs the bytes into two halves, first byte highest. Multiplying the low half before the
// exclusive-or keeps identities with equal halves from all cancelling to zero.
std::size_t std::hash<tavlin::Uuid>::operator()(const tavlin::Uuid& uuid) const noexcept {
    std::uint64_t high = 0, low = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        high = (high << 8) | uuid.Bytes()[i];
        low = (low << 8) | uuid.Bytes()[i + 8];
    }
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9e37'79b9'7f4a'7c15ull));
}
