/*
 * AccountDataScope keeps one open item store that matches the signed-in account and replaces it
 * when the session changes. Start connects it to the session, after which a sign-in or sign-out
 * swaps the store and raises Switched, while Sync does the same step on demand. A replaced store
 * is closed even if someone still holds it, so callers should ask for Store again after each
 * switch.
 */
#include "client_core/account/AccountDataScope.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../storage/TempFolder.h"
#include "FakeAuthSession.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

// Members are built in the order they are declared and destroyed in reverse. The scope comes after
// the folder, session and log because it uses them, and it goes first, so its database is closed
// before the folder.
class AccountDataScopeTest : public ::testing::Test {
protected:
    AccountDataScopeTest()
        : scope(
              session,
              [this](const Uuid& id) {
                  // Counting the calls shows how often a file path was needed, which is for
                  // accounts only.
                  ++pathCalls;
                  return folder.File("tavlin-test-" + id.ToHexString() + ".db");
              },
              Logger(log, "AccountData")) {}

    TempFolder folder;
    FakeAuthSession session;
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    int pathCalls = 0;
    AccountDataScope scope;
    const Uuid ada = Uuid::NewRandom();
    const Uuid bob = Uuid::NewRandom();
};

TEST_F(AccountDataScopeTest, EachAccountGetsItsOwnFileAndSignedOutPhasesStartEmpty) {
    scope.Start();
    scope.Start();  // a second start subscribes nothing more
    QSignalSpy switched(&scope, &IAccountData::Switched);
    EXPECT_FALSE(scope.HasAccount());
    EXPECT_EQ(scope.AccountId(), std::nullopt);
    scope.Store()->Put("watchlist", "main", "[9]", 0);  // written while signed out

    session.SignIn(ada);
    EXPECT_EQ(switched.count(), 1);
    EXPECT_TRUE(scope.HasAccount());
    EXPECT_EQ(scope.AccountId(), ada);
    EXPECT_EQ(scope.Store()->Get("watchlist", "main"), std::nullopt);
    scope.Store()->Put("watchlist", "main", "[1]", 0);

    session.SignIn(bob);
    EXPECT_EQ(switched.count(), 2);
    EXPECT_EQ(scope.AccountId(), bob);
    EXPECT_EQ(scope.Store()->Get("watchlist", "main"), std::nullopt);
    scope.Store()->Put("watchlist", "main", "[2]", 0);

    session.SignOut();
    EXPECT_FALSE(scope.HasAccount());
    EXPECT_EQ(scope.AccountId(), std::nullopt);
    // The "[9]" written in the first signed-out phase does not come back, so nothing is carried
    // from one such phase to the next.
    EXPECT_EQ(scope.Store()->Get("watchlist", "main"), std::nullopt);

    session.SignIn(ada);
    EXPECT_EQ(scope.Store()->Get("watchlist", "main"), "[1]");
    // The four switches are ada, bob, signed out and ada again. Only three of them asked for a
    // path, since the signed-out store needs no file.
    EXPECT_EQ(switched.count(), 4);
    EXPECT_EQ(pathCalls, 3);
    EXPECT_EQ(log->Count(LogLevel::Information, "AccountData: opened " + ada.ToString()), 2u);
    EXPECT_EQ(log->Count(LogLevel::Information, "AccountData: opened (signed out)"), 1u);
}

TEST_F(AccountDataScopeTest, AChangeThatKeepsTheAccountDoesNotSwitchAndAReplacedStoreIsClosed) {
    scope.Start();
    session.SignIn(ada);
    const auto held = scope.Store();
    QSignalSpy switched(&scope, &IAccountData::Switched);
    // Signing in again with the same id is a session change without an account change, so the
    // store object stays the same.
    session.SignIn(ada);
    EXPECT_EQ(switched.count(), 0);
    EXPECT_EQ(scope.Store(), held);

    session.SignOut();
    // The shared pointer keeps the object alive, but its database is closed, so late use throws
    // instead of writing into the account just left.
    EXPECT_THROW(held->Get("watchlist", "main"), std::exception);
}

TEST_F(AccountDataScopeTest, AnAccountDatabaseThatCannotBeOpenedKeepsThePreviousStore) {
    AccountDataScope broken(
        session, [this](const Uuid&) { return folder.File("no-such-folder/sub/x.db"); }, Logger());
    std::filesystem::create_directories(folder.Path() / "no-such-folder");
    // A plain file takes the name of the parent folder, so the database path below it can be
    // neither created nor opened.
    WriteBytes(folder.File("no-such-folder/sub"), "a file where a folder should be");
    const auto before = broken.Store();
    session.SignIn(ada);
    // This scope was never started, so the sign-in alone does not reach it, and the error of the
    // explicit Sync arrives here. The new store must open before the old one is given up, or the
    // checks below would find no usable state.
    EXPECT_THROW(broken.Sync(), std::exception);
    EXPECT_EQ(broken.Store(), before);
    EXPECT_FALSE(broken.HasAccount());
    EXPECT_EQ(broken.AccountId(), std::nullopt);
}

}  // namespace
}  // namespace tavlin::testing
