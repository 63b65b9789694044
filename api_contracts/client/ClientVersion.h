#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlin {

// A client version of two to four numbers (major.minor[.build[.revision]]), as the server names
// the oldest and newest clients it supports.
class ClientVersion {
public:
    // Drops build metadata ("+...") and a pre-release tag ("-..."), trims, then reads two to four
    // non-negative 32-bit numbers joined by dots. Nothing for anything else, empty text included.
    static std::optional<ClientVersion> TryParse(std::string_view text);

    // True when a is an older version than b; false when either does not parse. A number that a
    // version does not give counts below any given one, so 1.2 is older than 1.2.0.
    static bool IsOlder(std::string_view a, std::string_view b);

    std::int32_t Major() const { return major_; }
    std::int32_t Minor() const { return minor_; }
    std::int32_t Build() const { return build_; }        // -1 when not given
    std::int32_t Revision() const { return revision_; }  // -1 when not given

    bool operator==(const ClientVersion&) const = default;
    auto operator<=>(const ClientVersion&) const = default;

private:
    ClientVersion(std::int32_t major, std::int32_t minor, std::int32_t build, std::int32_t revision)
        : major_(major), minor_(minor), build_(build), revision_(revision) {}

    // Declared in comparison order.
    std::int32_t major_;
    std::int32_t minor_;
    std::int32_t build_;
    std::int32_t revision_;
};

}  // namespace tavlin
