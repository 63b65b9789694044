/*
 * Swaps the item store whenever the session's account changes. Start subscribes to the session and
 * syncs once; after that each change runs Sync, which replaces the store under the mutex and then
 * emits Switched. A store pointer obtained before a switch stays valid memory but is closed, so
 * readers should fetch Store again after Switched.
 */
#include "client_core/account/AccountDataScope.h"

#include "client_core/account/AccountItemStore.h"
#include "client_core/storage/SqliteDatabase.h"

namespace tavlin {

AccountDataScope::AccountDataScope(IAuthSession& session, PathFunction pathFor, Logger logger)
    : session_(session),
      pathFor_(std::move(pathFor)),
      logger_(std::move(logger)),
      store_(std::make_shared<AccountItemStore>(std::string(SqliteDatabase::InMemory))) {}

AccountDataScope::~AccountDataScope() = default;

std::shared_ptr<IAccountItemStore> AccountDataScope::Store() const {
    std::lock_guard lock(mutex_);
    return store_;
}

std::optional<Uuid> AccountDataScope::AccountId() const {
    std::lock_guard lock(mutex_);
    return signedIn_ ? std::optional<Uuid>(accountId_) : std::nullopt;
}

void AccountDataScope::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    // Direct, so the switch is finished before the session's emit returns; connected before the
    // first Sync, so no change slips in between.
    connect(&session_, &IAuthSession::Changed, this, &AccountDataScope::Sync, Qt::DirectConnection);
    Sync();
}

void AccountDataScope::NotifyRemoteChanged(const std::set<std::string>& kinds) { emit RemoteChanged(kinds); }

void AccountDataScope::Sync() {
    const auto user = session_.User();
    const bool signedIn = session_.IsSignedIn() && user.has_value();
    const Uuid accountId = signedIn ? user->Id : Uuid();
    {
        std::lock_guard lock(mutex_);
        // A session change that keeps the account must not reopen its database.
        if (signedIn == signedIn_ && accountId == accountId_) {
            return;
        }
        // Opened before any member changes, because opening can throw.
        std::shared_ptr<IAccountItemStore> next =
            signedIn ? std::make_shared<AccountItemStore>(pathFor_(accountId))
                     : std::make_shared<AccountItemStore>(std::string(SqliteDatabase::InMemory));
        std::shared_ptr<IAccountItemStore> previous = std::move(store_);
        store_ = std::move(next);
        signedIn_ = signedIn;
        accountId_ = accountId;
        hasAccount_ = signedIn;
        previous->Dispose();
    }
    logger_.Information("AccountData: opened {Account}", signedIn ? accountId.ToString() : std::string("(signed out)"));
    // Emitted without the lock: a slot calling Store would otherwise deadlock.
    emit Switched();
}

}  // namespace tavlin
