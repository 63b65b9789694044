#include "desktop/Views/MainWindow/features/shell/AccountData.h"

#include <QMetaObject>
#include <exception>

#include "client_core/account/IAccountData.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/account/sync/ISyncService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/auth/IAuthSession.h"
#include "client_core/candles/ICandleLoader.h"
#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

namespace {

bool SameAccount(const std::optional<Uuid>& a, const std::optional<Uuid>& b) { return a == b; }

}  // namespace

AccountData::AccountData(MainWindow& window, IAccountData& accounts, IAuthSession& session, ICandleLoader& candles,
                         IWatchlistService& watchlist, ISyncService& sync, Logger log)
    : window_(window),
      accounts_(accounts),
      session_(session),
      candles_(candles),
      watchlist_(watchlist),
      sync_(sync),
      log_(std::move(log)) {}

AccountData::~AccountData() { *alive_ = false; }

void AccountData::WireAccountData() {
    if (wired_) return;
    wired_ = true;
    // Each handler only posts to the window's thread (the window is the context: nothing runs after it).
    // One posted while the window is being torn down, once its lifetime ended, finds nothing to do: the
    // features it would call, and this object, may already be gone, so the test keeps only a token.
    const auto live = [token = window_.Lifetime().Watch()] { return !token.expired(); };
    QObject::connect(
        &accounts_, &IAccountData::Switched, &window_,
        [this, live] {
            if (live()) FireAndForget(ReloadAccountData());
        },
        Qt::QueuedConnection);
    QObject::connect(
        &accounts_, &IAccountData::RemoteChanged, &window_,
        [this, live](const std::set<std::string>& kinds) {
            if (live()) ReloadAccountScope(kinds);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &watchlist_, &IWatchlistService::Changed, &window_,
        [this, live] {
            if (live()) window_.Watch().BuildWatchlist();
        },
        Qt::QueuedConnection);
    QObject::connect(
        &sync_, &ISyncService::StatusChanged, &window_,
        [this, live] {
            if (live()) Run(AccountScopeStep::RenderSyncStatus);
        },
        Qt::QueuedConnection);
    QObject::connect(
        &sync_, &ISyncService::Synced, &window_,
        [this, live] {
            if (!live()) return;
            accountSynced_ = true;
            FireAndForget(window_.Onboard().RunOnboardingIfReadyAsync());
        },
        Qt::QueuedConnection);
    accounts_.Start();
}

QCoro::Task<> AccountData::ReloadAccountData() {
    const std::optional<Uuid> remembered = accounts_.AccountId();
    accountSynced_ = false;
    ResetAccountState();

    // The window deletes its features before its own QObject goes: the flag, not the window, says
    // whether this feature is still there.
    const std::shared_ptr<bool> alive = alive_;
    if (remembered.has_value()) {
        auto load = candles_.LoadTickersAsync();
        const auto tickers = co_await load;
        if (!*alive) co_return;  // the window and this feature are gone
        if (tickers.has_value() && !tickers->empty() && SameAccount(accounts_.AccountId(), remembered)) {
            window_.Live().ApplyTickers(*tickers);
            window_.Watch().BuildWatchlist();
        }
    }
    for (AccountScopeStep step : {AccountScopeStep::ReloadStrategies, AccountScopeStep::BuildStrategyList,
                                  AccountScopeStep::ReloadPortfolios, AccountScopeStep::BuildPortfolioList,
                                  AccountScopeStep::LoadIndicatorPrefs, AccountScopeStep::LoadTimeframeFavorites,
                                  AccountScopeStep::LoadChartPrefs, AccountScopeStep::RenderSyncStatus}) {
        Run(step);
    }
    if (window_.Layout().LayoutRestored()) {
        try {
            auto reopening = window_.Layout().RestoreOpenDrawerAsync();
            co_await reopening;
        } catch (const std::exception& error) {
            // The drawer stays as it is; the account's chart is still shown.
            log_.Warning(error, "MainWindow: could not reopen the drawer");
        }
        if (!*alive) co_return;
    }
    auto showingChart = window_.ChartLoad().ShowAccountLastChartAsync();
    co_await showingChart;
    if (!*alive) co_return;
    if (SameAccount(accounts_.AccountId(), remembered)) shownAccountId_ = remembered;
}

void AccountData::ResetAccountState() {
    accountSwitching_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{accountSwitching_};
    ++accountEpoch_;
    // The running research jobs are cancelled and the research tools reset.
    window_.Runs().OnAccountReload();
    // The loaded portfolio, its rows and results go. The run history, closing the drawer and the
    // chart-statistics mode: filled by the strategy workspace.
    window_.PortfolioEditor().ForgetForAccountSwitch();
    window_.StrategyClears().ClearStrategyState();
}

void AccountData::ReloadAccountScope(const std::set<std::string>& kinds) {
    // A synchronised change of the drawings is read for the drawn chart only.
    const std::vector<CandleDto>* drawn = window_.ChartLoad().Candles();
    const bool chartHasCandles = drawn != nullptr && !drawn->empty();
    for (AccountScopeStep step : PlanAccountScopeReload(kinds, chartHasCandles)) Run(step);
}

void AccountData::Run(AccountScopeStep step) {
    switch (step) {
        case AccountScopeStep::ReloadStrategies: window_.SavedStrategies().ReloadStrategies(); break;
        case AccountScopeStep::BuildStrategyList: window_.StrategyListing().BuildStrategyList(); break;
        case AccountScopeStep::RefreshCompareSelection: window_.Comparison().RefreshCompareSelection(false); break;
        case AccountScopeStep::ReloadPortfolios: window_.SavedPortfolios().ReloadPortfolios(); break;
        case AccountScopeStep::BuildPortfolioList: window_.SavedPortfolios().BuildPortfolioList(); break;
        case AccountScopeStep::LoadChartDrawings: window_.Drawings().LoadChartDrawings(); break;
        case AccountScopeStep::RenderSyncStatus: window_.Sync().RenderSyncStatus(); break;
        case AccountScopeStep::LoadTimeframeFavorites: window_.Timeframes().LoadTimeframeFavorites(); break;
        case AccountScopeStep::LoadChartPrefs: window_.Prefs().LoadChartPrefs(); break;
        case AccountScopeStep::LoadIndicatorPrefs: window_.Indicators().LoadIndicatorPrefs(); break;
        case AccountScopeStep::BuildOscPanes: window_.Panes().BuildOscPanes(); break;
    }
}

QCoro::Task<> AccountData::RefreshAccountAsync() {
    if (!session_.IsSignedIn()) co_return;
    IAuthSession& session = session_;
    auto refresh = session.RefreshAsync();
    co_await refresh;
}

void AccountData::OnAuthChanged() {
    // The account menu has rendered the avatar for this change already.
    if (session_.IsSignedIn()) return;
    std::optional<QString> notice;
    if (const auto reason = session_.EndedReason()) notice = QString::fromStdString(*reason);
    FireAndForget([](MainWindow& window, std::optional<QString> notice) -> QCoro::Task<> {
        auto signingIn = window.SignIn().ShowSignInAsync(true, false, std::move(notice));
        co_await signingIn;
    }(window_, std::move(notice)));
}

QCoro::Task<> AccountData::SignOutAsync() {
    const std::shared_ptr<bool> alive = alive_;
    IAuthSession& session = session_;
    window_.SignIn().MarkSignedOutByUser();
    auto leaving = session.LogoutAsync();
    co_await leaving;
    if (!*alive) co_return;  // closed meanwhile
    auto signingIn = window_.SignIn().ShowSignInAsync(true, false, std::nullopt);
    co_await signingIn;
}

void AccountData::MarkLoadedForAccount(const std::string& key) { loaded_.Mark(key, accounts_.AccountId()); }

bool AccountData::IsLoadedForAccount(const std::string& key) const {
    return loaded_.IsLoaded(key, accounts_.AccountId());
}

}  // namespace tavlin
