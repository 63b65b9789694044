#pragma once

#include <optional>
#include <string>

#include "client_core/logging/Logger.h"

namespace tavlin {

class AccountLoadGuard;
class IAccountData;

// One account item that travels with the account (kind and key), read and written under the
// account-loaded guard: it may be written only once the open account's item was read. The guard is armed
// when the read returned, whatever it returned (nothing stored, or a payload the caller cannot use), and
// stays unarmed when the read threw: the defaults a window shows after a failed read must never replace
// what the account has stored. Failures are logged, never raised.
class GuardedAccountItem {
public:
    GuardedAccountItem(IAccountData& accounts, AccountLoadGuard& guard, std::string kind, std::string key,
                       std::string guardKey, Logger log);

    // The open account's payload; none when nobody is signed in, nothing is stored or the read failed.
    std::optional<std::string> Read();
    // Writes the payload for the open account when the guard allows it; true when it was written.
    bool Write(const std::string& payload);
    // The open account's item was read, so it may be written.
    bool IsArmed() const;

private:
    IAccountData& accounts_;
    AccountLoadGuard& guard_;
    std::string kind_;
    std::string key_;
    std::string guardKey_;
    Logger log_;
};

}  // namespace tavlin
