/*
 * Switches a fake account under a real window and checks that the views follow whoever is signed
 * in, even when an earlier account's data arrives late. Two table tests need no window: one says
 * which load marks count for the open account, the other which reload steps follow from the kinds
 * a pull changed. In the window tests Open stores the id and emits Switched; the reload is then
 * posted, waits for the tickers and claims the account as shown only if no later switch overtook
 * it. WireAccountData has to come before Open for that to happen, and the event loop has to be
 * spun.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include <QCoro/QCoroTimer>

#include "client_core/account/AccountItemStore.h"
#include "client_core/account/IAccountData.h"
#include "client_core/account/IWatchlistService.h"
#include "client_core/account/sync/ISyncService.h"
#include "client_core/candles/ICandleLoader.h"
#include "client_core/storage/SqliteDatabase.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/AccountData.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"
#include "desktop/Views/MainWindow/features/shell/AccountScopePlan.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/client_core/account/FakeAuthSession.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The open account, switched by the test.
class FakeAccountData final : public IAccountData {
public:
    std::shared_ptr<IAccountItemStore> Store() const override { return store_; }
    std::optional<Uuid> AccountId() const override { return id_; }
    bool HasAccount() const override { return id_.has_value(); }
    // Counted so that a test can tell whether wiring twice also starts the account data twice.
    void Start() override { ++starts; }
    void NotifyRemoteChanged(const std::set<std::string>& kinds) override { emit RemoteChanged(kinds); }

    // The id is set before the signal goes out, so a slot that asks for AccountId already gets the
    // new account. An empty id signs out.
    void Open(std::optional<Uuid> id) {
        id_ = id;
        emit Switched();
    }
    int starts = 0;

private:
    // One in-memory database serves every account of a test; Open changes the id and not the
    // store.
    std::shared_ptr<IAccountItemStore> store_ =
        std::make_shared<AccountItemStore>(std::string(SqliteDatabase::InMemory));
    std::optional<Uuid> id_;
};

// Ticker lists that take as long as the test says for the account open when they were asked for.
class SlowTickers final : public ICandleLoader {
public:
    explicit SlowTickers(const IAccountData& accounts) : accounts_(accounts) {}
    QCoro::Task<LoadedCandles> LoadAsync(TavlinExchange, std::string, TavlinTimeframe, TavlinMarket,
                                         std::int32_t) override {
        co_return LoadedCandles{};
    }
    QCoro::Task<std::optional<CacheFirstCandles>> LoadCacheFirstAsync(TavlinExchange, std::string, TavlinTimeframe,
                                                                      TavlinMarket, std::int32_t) override {
        co_return std::nullopt;
    }
    // The account is read before the wait, so the delay belongs to the one that asked even if
    // another is opened meanwhile. Accounts without an entry, and the signed-out state, wait 0 ms.
    QCoro::Task<std::optional<std::vector<TickerDto>>> LoadTickersAsync() override {
        ++calls;
        const auto id = accounts_.AccountId();
        const auto delay = id && delays.count(*id) ? delays.at(*id) : 0ms;
        co_await QCoro::sleepFor(delay);
        co_return std::vector<TickerDto>(1);
    }
    std::map<Uuid, std::chrono::milliseconds> delays;
    int calls = 0;

private:
    // Held by reference, so the fake account must outlive this loader.
    const IAccountData& accounts_;
};

// An empty watchlist that ignores changes, there because AccountData's constructor takes one.
class NoWatchlist final : public IWatchlistService {
public:
    void SeedIfEmpty(const std::vector<std::int32_t>&) override {}
    std::vector<std::int32_t> GetTickerIds() const override { return {}; }
    bool Contains(std::int32_t) const override { return false; }
    void Add(std::int32_t) override {}
    void Remove(std::int32_t) override {}
};

// Sync that never runs and reports no error, so that only the test's own switches cause reloads.
class NoSync final : public ISyncService {
public:
    std::optional<std::string> LastError() const override { return std::nullopt; }
    std::optional<DateTime> LastSyncedAt() const override { return std::nullopt; }
    void Start() override {}
    bool SyncStrategiesAndPortfolios() const override { return false; }
    QCoro::Task<> SetSyncStrategiesAndPortfoliosAsync(bool) override { co_return; }
    QCoro::Task<> SyncNowAsync() override { co_return; }
};

// Runs the event loop for the whole span. It suits checks that something does not happen, where
// there is no condition to wait for.
void SpinFor(std::chrono::milliseconds span) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < span.count()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Returns as soon as the predicate holds. It is asked once more after the loop, so a condition met
// right at the limit still counts; the predicate must bear being called many times.
template <class Predicate>
bool SpinUntil(Predicate done, std::chrono::milliseconds limit = 5s) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

// The guard alone: which marks count for which open account.
TEST(AccountLoadGuardTest, AMarkCountsOnlyForTheAccountThatMadeIt) {
    const Uuid a = Uuid::NewRandom();
    const Uuid b = Uuid::NewRandom();
    struct Step {
        // Marks are replayed in order; an empty account stands for a mark made while signed out.
        const char* key;
        std::optional<Uuid> open;
    };
    struct Case {
        const char* name;
        std::vector<Step> marks;
        std::optional<Uuid> asking;
        bool loaded;
    };
    // A key has one marker, which holds the last account that loaded it. After marks by a and then
    // b it holds b, so a asks and gets false until it marks the key again. Marking while signed
    // out clears the marker, and with nobody signed in no key counts as loaded.
    const Case cases[] = {
        {"never marked", {}, a, false},
        {"marked for the open account", {{"drawings", a}}, a, true},
        {"another key marked", {{"indicators", a}}, a, false},
        {"marked for another account", {{"drawings", a}}, b, false},
        {"nobody signed in", {{"drawings", a}}, std::nullopt, false},
        {"marked while signed out removes the mark", {{"drawings", a}, {"drawings", std::nullopt}}, a, false},
        {"a later account's load replaces the marker", {{"drawings", a}, {"drawings", b}}, a, false},
        {"loaded again after the other account", {{"drawings", a}, {"drawings", b}, {"drawings", a}}, a, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountLoadGuard guard;
        for (const Step& step : c.marks) guard.Mark(step.key, step.open);
        EXPECT_EQ(guard.IsLoaded("drawings", c.asking), c.loaded);
    }
}

// What a pull that changed these kinds reloads, in order.
TEST(AccountScopePlanTest, EachChangedKindReloadsItsOwnViews) {
    using S = AccountScopeStep;
    struct Case {
        std::set<std::string> kinds;
        bool candles;
        std::vector<S> steps;
    };
    // The plan has its own order: the set sorts "drawings" first, yet the last case starts with
    // the strategies. Changed strategies reload the portfolios too, and when both kinds changed
    // those steps still appear once, which makes eleven steps in all. Drawings need candles on the
    // chart, so without them they give no step.
    const Case cases[] = {
        {{}, true, {}},
        {{"watchlist"}, true, {}},
        {{"Strategy", "INDICATORS"}, true, {}},  // exact texts only
        {{"strategy"},
         false,
         {S::ReloadStrategies, S::BuildStrategyList, S::RefreshCompareSelection, S::ReloadPortfolios,
          S::BuildPortfolioList}},
        {{"portfolio"}, false, {S::ReloadPortfolios, S::BuildPortfolioList}},
        {{"indicators"}, false, {S::LoadIndicatorPrefs}},
        {{"drawings"}, false, {}},
        {{"drawings"}, true, {S::LoadChartDrawings, S::BuildOscPanes}},
        {{"settings"}, false, {S::RenderSyncStatus, S::LoadTimeframeFavorites, S::LoadChartPrefs}},
        {{"settings", "drawings", "indicators", "portfolio", "strategy"},
         true,
         {S::ReloadStrategies, S::BuildStrategyList, S::RefreshCompareSelection, S::ReloadPortfolios,
          S::BuildPortfolioList, S::LoadIndicatorPrefs, S::LoadChartDrawings, S::BuildOscPanes, S::RenderSyncStatus,
          S::LoadTimeframeFavorites, S::LoadChartPrefs}},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& kind : c.kinds) name += kind + " ";
        SCOPED_TRACE(name + (c.candles ? "(candles)" : "(no candles)"));
        const auto steps = PlanAccountScopeReload(c.kinds, c.candles);
        // Compared as names, so that a mismatch prints readable steps.
        std::vector<std::string> got, want;
        for (S step : steps) got.push_back(AccountScopeStepName(step));
        for (S step : c.steps) want.push_back(AccountScopeStepName(step));
        EXPECT_EQ(got, want);
    }
}

class AccountDataTest : public ::testing::Test {
protected:
    InMemoryLocalStorage settings;
    // The composition root goes after the window, outside its deletion, so that its services settle
    // while nothing of the window is half gone.
    WindowServices services{settings};
    std::unique_ptr<MainWindow> window = StartedWindow(services);
    FakeAccountData accounts;
    FakeAuthSession session;
    SlowTickers tickers{accounts};
    NoWatchlist watchlist;
    NoSync sync;
    // Declared after all that it is given, so it is destroyed first, while the window and the
    // fakes still exist.
    std::unique_ptr<AccountData> data =
        std::make_unique<AccountData>(*window, accounts, session, tickers, watchlist, sync, Logger());
    const Uuid a = Uuid::NewRandom();
    const Uuid b = Uuid::NewRandom();
};

// Every switch is posted, bumps the epoch and ends showing the open account; signed out, the reload asks
// for no tickers and shows none.
TEST_F(AccountDataTest, EverySwitchReloadsAndEndsShowingTheOpenAccount) {
    data->WireAccountData();
    // The second call must change nothing. A doubled connection would show below as a second
    // start, an epoch of 2 or a second ticker request.
    data->WireAccountData();
    EXPECT_EQ(accounts.starts, 1);

    accounts.Open(a);
    EXPECT_EQ(data->AccountEpoch(), 0);  // posted, not run inside the event
    ASSERT_TRUE(SpinUntil([&] { return data->ShownAccountId() == a; }));
    EXPECT_EQ(data->AccountEpoch(), 1);
    EXPECT_FALSE(data->AccountSwitching());
    EXPECT_EQ(tickers.calls, 1);

    // Signing out is a switch like any other and raises the epoch to 2, but the ticker count stays
    // at 1.
    accounts.Open(std::nullopt);
    ASSERT_TRUE(SpinUntil([&] { return !data->ShownAccountId().has_value(); }));
    EXPECT_EQ(data->AccountEpoch(), 2);
    EXPECT_EQ(tickers.calls, 1);
}

// A → B → A while B's tickers are slow: the window ends showing A, and B's overtaken reload never claims B.
TEST_F(AccountDataTest, AnOvertakenReloadNeverClaimsItsAccount) {
    data->WireAccountData();
    accounts.Open(a);
    ASSERT_TRUE(SpinUntil([&] { return data->ShownAccountId() == a; }));
    // Only B is slow. Its request goes out as the second and is still waiting when A's, the third,
    // is answered at once.
    tickers.delays[b] = 300ms;
    accounts.Open(b);
    SpinFor(50ms);  // B's reload waits for its tickers
    // The earlier account stays the shown one until the new reload has finished.
    EXPECT_EQ(data->ShownAccountId(), a);
    accounts.Open(a);
    // Three switches make epoch 3, and three ticker requests show that A's second reload has
    // begun.
    ASSERT_TRUE(SpinUntil([&] { return data->AccountEpoch() == 3 && tickers.calls == 3; }));
    // B had about 250 ms left of its 300, so this span takes in its late return.
    SpinFor(400ms);  // B's tickers arrive after A's reload ended
    EXPECT_EQ(data->ShownAccountId(), a);
    EXPECT_EQ(data->AccountEpoch(), 3);
}

// The guard through the feature: a mark follows the open account of the moment.
TEST_F(AccountDataTest, TheSaversWaitForTheOpenAccountsLoad) {
    // Neither WireAccountData nor the event loop runs in this test, so no reload can set a mark
    // and only the calls made here count.
    data->MarkLoadedForAccount(AccountLoadGuard::ChartPrefs);  // signed out: nothing is marked
    EXPECT_FALSE(data->IsLoadedForAccount(AccountLoadGuard::ChartPrefs));
    accounts.Open(a);
    EXPECT_FALSE(data->IsLoadedForAccount(AccountLoadGuard::ChartPrefs));
    data->MarkLoadedForAccount(AccountLoadGuard::ChartPrefs);
    EXPECT_TRUE(data->IsLoadedForAccount(AccountLoadGuard::ChartPrefs));
    accounts.Open(b);  // a preference change now, before B's load, must not be saved
    // A's mark does not carry over to B, although nothing has cleared it.
    EXPECT_FALSE(data->IsLoadedForAccount(AccountLoadGuard::ChartPrefs));
}

// The window closing while a reload waits: nothing resumes into it.
TEST_F(AccountDataTest, AReloadWaitingWhenTheWindowClosesTouchesNothing) {
    data->WireAccountData();
    tickers.delays[a] = 100ms;
    accounts.Open(a);
    // At 30 ms of the 100 the reload is suspended on its tickers, which is the moment the window
    // has to close.
    SpinFor(30ms);
    // The feature goes before the window it was built on, the same order the fixture's members are
    // destroyed in.
    data.reset();
    window.reset();
    // Covers the remaining 70 ms, so the wait ends after both objects are gone. The ticker and
    // account fakes are fixture members and still exist then.
    SpinFor(200ms);  // ASan watches the resumed reload
    SUCCEED();
}

}  // namespace
}  // namespace tavlin::testing
