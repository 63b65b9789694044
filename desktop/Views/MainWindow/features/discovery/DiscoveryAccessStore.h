#pragma once

#include <string>
#include <string_view>

#include "client_core/logging/Logger.h"

namespace tavlin {

class ILocalStorageService;

// What the device keeps of its access to the local discovery service, per server: the account e-mail
// the service was last started with ("discovery_email::") and whether the service reported this device
// authorized ("discovery_bootstrapped::": "1", or "0" once the user asked to authorize again). Never the
// password. A failed read reads as nothing stored, a failed write is logged; nothing here throws.
class DiscoveryAccessStore {
public:
    static constexpr std::string_view EmailKey = "discovery_email::";
    static constexpr std::string_view BootstrappedKey = "discovery_bootstrapped::";

    // `apiBase` is the server address exactly as the program read it; both keys end with it.
    DiscoveryAccessStore(ILocalStorageService& store, std::string apiBase, Logger log = {});

    // The stored e-mail, empty when there is none.
    std::string Email() const;
    // Stores the e-mail trimmed of white space.
    void SaveEmail(std::string_view email);
    // Only exactly "1" counts as authorized.
    bool Bootstrapped() const;
    void SaveBootstrapped(bool authorized);

private:
    std::string Key(std::string_view literal) const { return std::string(literal) + apiBase_; }
    std::string Read(std::string_view literal) const;
    void Store(std::string_view literal, const std::string& value);

    ILocalStorageService& store_;
    std::string apiBase_;
    Logger log_;
};

}  // namespace tavlin
