#pragma once

#include <optional>
#include <string>

namespace tavlin {

// The discovery service's answer to a health check.
class DiscoveryHealthDto {
public:
    bool Ok = false;            // up and usable
    bool Bootstrapped = false;  // already holds this device's authorisation
    std::optional<std::string> Service;
    std::optional<std::string> Version;
};

}  // namespace tavlin
