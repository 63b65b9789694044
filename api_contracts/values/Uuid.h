#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

// A 128-bit identity (accounts, research jobs, saved items), kept as its sixteen bytes in text order.
class Uuid {
public:
    constexpr Uuid() = default;  // all zero
    explicit constexpr Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A random version-4 identity.
    static Uuid NewRandom();

    // The 36-character form, 8-4-4-4-12 hexadecimal digits joined by "-", either case.
    static std::optional<Uuid> TryParseExact(std::string_view text);
    // Also 32 digits without hyphens, and the 36-character form in braces or parentheses, with white space
    // around it.
    static std::optional<Uuid> TryParse(std::string_view text);

    const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }
    bool IsEmpty() const { return *this == Uuid(); }

    // 36 characters, lower case: 0f8fad5b-d9cb-469f-a165-70867728950e.
    std::string ToString() const;
    // 32 lower-case digits without hyphens.
    std::string ToHexString() const;

    constexpr bool operator==(const Uuid&) const = default;
    constexpr auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace tavlin

template <>
struct std::hash<tavlin::Uuid> {
    std::size_t operator()(const tavlin::Uuid& uuid) const noexcept;
};
