#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "api_contracts/values/Uuid.h"
#include "client_core/account/IAccountData.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/logging/Logger.h"

namespace tavlin {

// Follows the sign-in session: one database per account (its path from the path function), a fresh
// in-memory store for every signed-out phase.
class AccountDataScope : public IAccountData {
    Q_OBJECT

public:
    using PathFunction = std::function<std::string(const Uuid& accountId)>;

    AccountDataScope(IAuthSession& session, PathFunction pathFor, Logger logger);
    ~AccountDataScope() override;

    std::shared_ptr<IAccountItemStore> Store() const override;
    std::optional<Uuid> AccountId() const override;
    bool HasAccount() const override { return hasAccount_.load(); }
    void Start() override;
    void NotifyRemoteChanged(const std::set<std::string>& kinds) override;

    // Brings the store in line with the session; a failure to open the account's database leaves the
    // previous store current and reaches the caller.
    void Sync();

private:
    IAuthSession& session_;
    PathFunction pathFor_;
    Logger logger_;
    mutable std::mutex mutex_;
    std::shared_ptr<IAccountItemStore> store_;
    bool signedIn_ = false;
    Uuid accountId_;
    std::atomic<bool> hasAccount_{false};
    bool started_ = false;
};

}  // namespace tavlin
