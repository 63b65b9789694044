#pragma once

#include <optional>
#include <set>
#include <string>

#include <QCoro/QCoroTask>

#include "api_contracts/values/Uuid.h"
#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"
#include "desktop/Views/MainWindow/features/shell/AccountScopePlan.h"

namespace tavlin {

class IAccountData;
class IAuthSession;
class ICandleLoader;
class ISyncService;
class IWatchlistService;
class MainWindow;

// Keeps the window showing exactly one account's data: after every switch of the open account store it
// clears the previous account's work and reloads what belongs to the account, after a synchronisation
// pull it reloads the kinds that changed, and it holds the account-loaded guard of the savers. Every
// service event is posted to the window's thread; all state here lives on that thread.
class AccountData {
public:
    AccountData(MainWindow& window, IAccountData& accounts, IAuthSession& session, ICandleLoader& candles,
                IWatchlistService& watchlist, ISyncService& sync, Logger log);
    ~AccountData();
    AccountData(const AccountData&) = delete;
    AccountData& operator=(const AccountData&) = delete;

    // Once, before start-up: subscribes the account, watchlist and synchronisation events, then starts
    // the account data, which from now on follows the session.
    void WireAccountData();

    // Started (not awaited) for every posted switch of the store.
    QCoro::Task<> ReloadAccountData();
    void ResetAccountState();
    void ReloadAccountScope(const std::set<std::string>& kinds);

    // When the server announces a change of the account: a refresh brings the new name and e-mail (or,
    // refused, ends the session).
    QCoro::Task<> RefreshAccountAsync();
    // After every change of the session, on the window's thread: once nobody is signed in, the required
    // sign-in with the session's reason (a second request joins the one shown).
    void OnAuthChanged();
    // The account menu's "Sign Out": no session-ended notice, the session cleared, then the required
    // sign-in (joining the one the session change opened).
    QCoro::Task<> SignOutAsync();

    void MarkLoadedForAccount(const std::string& key);
    bool IsLoadedForAccount(const std::string& key) const;
    // The guard itself, for the stores that read and write guarded account items.
    AccountLoadGuard& LoadGuard() { return loaded_; }

    std::optional<Uuid> ShownAccountId() const { return shownAccountId_; }
    bool AccountSwitching() const { return accountSwitching_; }
    long long AccountEpoch() const { return accountEpoch_; }
    bool AccountSynced() const { return accountSynced_; }

private:
    void Run(AccountScopeStep step);

    MainWindow& window_;
    IAccountData& accounts_;
    IAuthSession& session_;
    ICandleLoader& candles_;
    IWatchlistService& watchlist_;
    ISyncService& sync_;
    Logger log_;
    AccountLoadGuard loaded_;
    std::optional<Uuid> shownAccountId_;
    bool accountSwitching_ = false;
    long long accountEpoch_ = 0;
    bool accountSynced_ = false;
    bool wired_ = false;
};

}  // namespace tavlin
