#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavlin {

// Who is calling the server: the text form is the User-Agent of every API request,
// Tavlin/1.4.2 (macOS 14.5; Intel). An immutable value.
class ClientAgent {
public:
    ClientAgent() = default;
    ClientAgent(std::optional<std::string> version, std::optional<std::string> os, std::optional<std::string> arch)
        : version_(std::move(version)), os_(std::move(os)), arch_(std::move(arch)) {}

    // The agent of this run: the application's informational version and this machine's system; the
    // processor is always given as "Intel".
    static ClientAgent ForThisMachine(std::optional<std::string_view> informationalVersion);
    // The informational version cut before its first "+"; "0.0.0" when the application has none.
    static std::string VersionFromInformational(std::optional<std::string_view> informationalVersion);
    // The system's name and the first two or three numbers of its version: ("macOS", "14.5") gives
    // "macOS 14.5", ("Linux", "6.1.0-18-amd64") gives "Linux 6.1.0"; the name alone without numbers.
    static std::string OsDescription(std::string_view systemName, std::string_view versionText);

    const std::optional<std::string>& Version() const { return version_; }
    const std::optional<std::string>& Os() const { return os_; }
    const std::optional<std::string>& Arch() const { return arch_; }

    // Tavlin/<version> (<os>; <arch>); a missing member adds nothing.
    std::string ToString() const;

    bool operator==(const ClientAgent&) const = default;

private:
    std::optional<std::string> version_;
    std::optional<std::string> os_;
    std::optional<std::string> arch_;
};

}  // namespace tavlin

template <>
struct std::hash<tavlin::ClientAgent> {
    std::size_t operator()(const tavlin::ClientAgent& agent) const noexcept;
};
