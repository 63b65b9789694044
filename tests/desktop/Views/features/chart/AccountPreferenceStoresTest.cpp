// The chart preferences and the timeframe favourites as the open account keeps them: a write waits until
// the account's item was read, a read that fails never lets defaults replace the stored item, accounts
// and signed-out state are kept apart, and store failures are logged, never raised.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/Views/MainWindow/features/chart/ChartPrefsStore.h"
#include "desktop/Views/MainWindow/features/chart/TimeframeFavoritesStore.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"
#include "tavlin_testing/CapturedLog.h"
#include "tests/desktop/Views/features/chart/ChartAccountFixture.h"

namespace tavlin::testing {
namespace {

// Both stores behind one face, so every guard rule is checked on each.
struct StoreUnderTest {
    const char* Name;
    const char* Kind;
    const char* Key;
    const char* GuardKey;
    // Loads, and tells whether what was loaded is the default.
    std::function<bool(IAccountData&, AccountLoadGuard&, Logger)> LoadIsDefault;
    std::function<bool(IAccountData&, AccountLoadGuard&, Logger)> SaveChanged;
    const char* StoredValue;   // a valid stored item that differs from the default
    const char* ChangedValue;  // what SaveChanged writes
};

const StoreUnderTest Stores[] = {
    {"chart preferences", "settings", "chart_prefs", "chartPrefs",
     [](IAccountData& a, AccountLoadGuard& g, Logger l) {
         return ChartPrefsStore(a, g, std::move(l)).LoadChartPrefs() == ChartPrefs{};
     },
     [](IAccountData& a, AccountLoadGuard& g, Logger l) {
         ChartPrefs prefs;
         prefs.LogScale = true;
         return ChartPrefsStore(a, g, std::move(l)).SaveChartPrefs(prefs);
     },
     R"({"logScale":false,"rangeDays":90,"magnet":true,"drawRailOpen":false,"drawThickness":1.6,"drawColor":"","drawLineStyle":"Solid"})",
     R"({"logScale":true,"rangeDays":-1,"magnet":false,"drawRailOpen":false,"drawThickness":1.6,"drawColor":"","drawLineStyle":"Solid"})"},
    {"timeframe favourites", "settings", "chart_timeframes", "timeframes",
     [](IAccountData& a, AccountLoadGuard& g, Logger l) {
         return TimeframeFavoritesStore(a, g, std::move(l)).LoadTimeframeFavorites() ==
                TimeframeFavorites::DefaultFavoriteTimeframes();
     },
     [](IAccountData& a, AccountLoadGuard& g, Logger l) {
         return TimeframeFavoritesStore(a, g, std::move(l))
             .SaveTimeframeFavorites({TavlinTimeframe::OneHour(), TavlinTimeframe::OneMonth()});
     },
     R"(["1m","1d"])", R"(["1h","1M"])"},
};

TEST(AccountPreferenceStoresTest, SavingIsArmedOnlyOnceTheOpenAccountsItemWasRead) {
    struct Case {
        const char* Name;
        std::optional<const char*> Stored;  // none: nothing stored
        bool FailRead;
        bool ExpectDefault;
        bool ExpectArmed;
    };
    const Case cases[] = {
        {"nothing stored arms", std::nullopt, false, true, true},
        {"a garbled item arms", "{\"logScale\":tr", false, true, true},
        {"an item of the wrong kind arms", "42", false, true, true},
        {"a stored item arms", nullptr, false, false, true},
        {"a read that throws does not arm", nullptr, true, true, false},
    };
    for (const StoreUnderTest& store : Stores) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(store.Name) + ": " + c.Name);
            SwitchableAccounts accounts;
            AccountLoadGuard guard;
            const Uuid account = Uuid::NewRandom();
            accounts.Open(account);
            const auto items = accounts.StoreOf(account);
            const std::string stored = c.Stored.has_value() ? (*c.Stored ? *c.Stored : store.StoredValue) : "";
            if (c.Stored.has_value()) items->Put(store.Kind, store.Key, stored, 0);
            items->failReads = c.FailRead;
            const int putsBefore = items->puts;
            auto [log, logger] = CapturedLog::Make("MainWindow");

            // Before any read nothing may be written.
            EXPECT_FALSE(store.SaveChanged(accounts, guard, logger));
            EXPECT_EQ(store.LoadIsDefault(accounts, guard, logger), c.ExpectDefault);
            EXPECT_EQ(guard.IsLoaded(store.GuardKey, account), c.ExpectArmed);
            EXPECT_EQ(store.SaveChanged(accounts, guard, logger), c.ExpectArmed);

            items->failReads = false;
            const std::optional<std::string> after = items->Get(store.Kind, store.Key);
            if (c.ExpectArmed) {
                EXPECT_EQ(after, std::optional<std::string>(store.ChangedValue));
                EXPECT_EQ(items->puts, putsBefore + 1);
            } else {
                // The defaults shown after the failed read never replaced the stored item.
                EXPECT_EQ(after, std::optional<std::string>(stored));
                EXPECT_EQ(items->puts, putsBefore);
                EXPECT_EQ(log->Count(LogLevel::Warning, "could not read settings/"), 1u);
            }
        }
    }
}

TEST(AccountPreferenceStoresTest, AFailedReadAfterAGoodOneDisarmsAgain) {
    for (const StoreUnderTest& store : Stores) {
        SCOPED_TRACE(store.Name);
        SwitchableAccounts accounts;
        AccountLoadGuard guard;
        const Uuid account = Uuid::NewRandom();
        accounts.Open(account);
        const auto items = accounts.StoreOf(account);
        items->Put(store.Kind, store.Key, store.StoredValue, 0);
        EXPECT_FALSE(store.LoadIsDefault(accounts, guard, {}));
        ASSERT_TRUE(guard.IsLoaded(store.GuardKey, account));

        // A synchronisation pull reloads, and this time the read fails: the window now shows defaults.
        items->failReads = true;
        EXPECT_TRUE(store.LoadIsDefault(accounts, guard, {}));
        EXPECT_FALSE(store.SaveChanged(accounts, guard, {}));
        items->failReads = false;
        EXPECT_EQ(items->Get(store.Kind, store.Key), std::optional<std::string>(store.StoredValue));
    }
}

TEST(AccountPreferenceStoresTest, AccountsAndSignedOutStayApart) {
    for (const StoreUnderTest& store : Stores) {
        SCOPED_TRACE(store.Name);
        SwitchableAccounts accounts;
        AccountLoadGuard guard;
        const Uuid first = Uuid::NewRandom();
        const Uuid second = Uuid::NewRandom();

        // Signed out: nothing is read or written, even into the signed-out store.
        accounts.StoreOf(std::nullopt)->Put(store.Kind, store.Key, store.StoredValue, 0);
        EXPECT_TRUE(store.LoadIsDefault(accounts, guard, {}));
        EXPECT_FALSE(store.SaveChanged(accounts, guard, {}));

        accounts.Open(first);
        EXPECT_TRUE(store.LoadIsDefault(accounts, guard, {}));
        // Switched before the second account's item was read: the first's arming does not carry over.
        accounts.Open(second);
        EXPECT_FALSE(store.SaveChanged(accounts, guard, {}));
        EXPECT_FALSE(accounts.StoreOf(second)->Get(store.Kind, store.Key).has_value());

        accounts.Open(first);
        EXPECT_TRUE(store.SaveChanged(accounts, guard, {}));
        EXPECT_EQ(accounts.StoreOf(first)->Get(store.Kind, store.Key), std::optional<std::string>(store.ChangedValue));
        EXPECT_FALSE(accounts.StoreOf(second)->Get(store.Kind, store.Key).has_value());

        // Signing out forgets the arming, so signing in again needs a read first.
        accounts.Open(std::nullopt);
        EXPECT_TRUE(store.LoadIsDefault(accounts, guard, {}));
        accounts.Open(first);
        EXPECT_FALSE(store.SaveChanged(accounts, guard, {}));
    }
}

TEST(AccountPreferenceStoresTest, AFailedWriteIsLoggedAndNotRaised) {
    for (const StoreUnderTest& store : Stores) {
        SCOPED_TRACE(store.Name);
        SwitchableAccounts accounts;
        AccountLoadGuard guard;
        const Uuid account = Uuid::NewRandom();
        accounts.Open(account);
        auto [log, logger] = CapturedLog::Make("MainWindow");
        store.LoadIsDefault(accounts, guard, logger);
        accounts.StoreOf(account)->failWrites = true;
        EXPECT_FALSE(store.SaveChanged(accounts, guard, logger));
        EXPECT_EQ(log->Count(LogLevel::Warning, "could not store settings/"), 1u);
        // Still armed: the next change tries again.
        accounts.StoreOf(account)->failWrites = false;
        EXPECT_TRUE(store.SaveChanged(accounts, guard, logger));
    }
}

}  // namespace
}  // namespace tavlin::testing
