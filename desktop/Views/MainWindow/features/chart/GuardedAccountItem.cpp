#include "desktop/Views/MainWindow/features/chart/GuardedAccountItem.h"

#include <exception>
#include <memory>

#include "client_core/account/IAccountData.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"

namespace tavlin {

GuardedAccountItem::GuardedAccountItem(IAccountData& accounts, AccountLoadGuard& guard, std::string kind,
                                       std::string key, std::string guardKey, Logger log)
    : accounts_(accounts),
      guard_(guard),
      kind_(std::move(kind)),
      key_(std::move(key)),
      guardKey_(std::move(guardKey)),
      log_(std::move(log)) {}

std::optional<std::string> GuardedAccountItem::Read() {
    // The account is taken before the read, so the mark names the account whose store answered.
    const std::optional<Uuid> account = accounts_.HasAccount() ? accounts_.AccountId() : std::nullopt;
    if (!account) {
        guard_.Mark(guardKey_, std::nullopt);
        return std::nullopt;
    }
    std::optional<std::string> payload;
    try {
        const std::shared_ptr<IAccountItemStore> store = accounts_.Store();
        payload = store->Get(kind_, key_);
    } catch (const std::exception& error) {
        // Left unarmed: what is shown now are defaults, not the account's values.
        guard_.Mark(guardKey_, std::nullopt);
        log_.Warning(error, "MainWindow: could not read {Kind}/{Key}", kind_, key_);
        return std::nullopt;
    }
    guard_.Mark(guardKey_, account);
    return payload;
}

bool GuardedAccountItem::IsArmed() const {
    return accounts_.HasAccount() && guard_.IsLoaded(guardKey_, accounts_.AccountId());
}

bool GuardedAccountItem::Write(const std::string& payload) {
    if (!IsArmed()) {
        return false;
    }
    try {
        const std::shared_ptr<IAccountItemStore> store = accounts_.Store();
        store->Put(kind_, key_, payload, 0);
    } catch (const std::exception& error) {
        // A preference that did not store stays as shown; the next change tries again.
        log_.Warning(error, "MainWindow: could not store {Kind}/{Key}", kind_, key_);
        return false;
    }
    return true;
}

}  // namespace tavlin
