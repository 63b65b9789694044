/*
 * AccountItemStore keeps items by kind and key in SQLite and tracks which ones still have to be
 * sent to a server. A local write stamps the row and marks it dirty, GetDirty hands out the rows
 * to push, and MarkSynced clears those that have not changed since. ApplyRemote merges server
 * items by comparing stamps and returns the kinds whose content changed. Deleted items stay as
 * tombstones until the server has acknowledged them, so that a deletion can be pushed as well.
 */
#include "client_core/account/AccountItemStore.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../storage/TempFolder.h"
#include "client_core/storage/SqliteDatabase.h"

namespace tavlin::testing {
namespace {

// Stamps count ticks of 100 nanoseconds, so ten million of them make one second.
constexpr std::int64_t Second = 10'000'000;

class AccountItemStoreTest : public ::testing::Test {
protected:
    // The clock reads the member now at each call, so a test moves time by adding to it. The field
    // is declared before the store and is therefore set before the store can ask for the time.
    AccountItemStoreTest() : store(":memory:", [this] { return DateTime(now, DateTimeKind::Utc); }) {}

    SyncItemDto Remote(const std::string& key, const std::string& payload, std::int64_t ticks, bool deleted = false,
                       std::int64_t sort = 0) {
        SyncItemDto item;
        item.Kind = "strategy";
        item.Key = key;
        item.Payload = payload;
        item.Sort = sort;
        item.UpdatedAt = DateTime(ticks, DateTimeKind::Utc);
        item.Deleted = deleted;
        return item;
    }
    std::vector<SyncItemDto> Dirty() { return store.GetDirty({"strategy", "portfolio"}); }

    std::int64_t now = DateTime::Utc(2026, 3, 1).Ticks();
    AccountItemStore store;
};

TEST_F(AccountItemStoreTest, PutMarksDirtyStampsAndRaisesChangedOnlyWhenSomethingChanged) {
    QSignalSpy changed(&store, &IAccountItemStore::Changed);
    store.Put("strategy", "a", "{1}", 5);
    ASSERT_EQ(changed.count(), 1);
    auto dirty = Dirty();
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0].UpdatedAt.Ticks(), now);
    EXPECT_EQ(dirty[0].Rev, 0);

    // Passing back the very rows that were read acts as a successful push and leaves the row clean
    // for the next step.
    store.MarkSynced(dirty);
    now += Second;
    store.Put("strategy", "a", "{1}", 5);  // same content: no stamp, no mark, no event
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(Dirty().empty());
    // The clock is one second further, but the stamp is still the old one. A new stamp on
    // unchanged content could make this row beat a real change from the server.
    EXPECT_EQ(store.GetAll("strategy")[0].UpdatedAt.Ticks(), now - Second);
}

TEST_F(AccountItemStoreTest, ReplaceAllTombstonesMissingItemsAndPutRevivesThem) {
    // Key a appears twice and its later entry wins, so two rows remain: "A2" with sort 3, then "B"
    // with sort 1.
    store.ReplaceAll("strategy", {{"a", "A", 2}, {"b", "B", 1}, {"a", "A2", 3}});
    auto all = store.GetAll("strategy");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Payload, "A2");  // the later entry of a key counts, highest sort first

    // An empty list removes all items of the kind. Reads no longer find them, but both remain as
    // dirty tombstones with an empty payload.
    store.ReplaceAll("strategy", {});
    EXPECT_TRUE(store.GetAll("strategy").empty());
    EXPECT_EQ(store.Get("strategy", "a"), std::nullopt);
    auto dirty = Dirty();
    ASSERT_EQ(dirty.size(), 2u);
    EXPECT_TRUE(dirty[0].Deleted && dirty[1].Deleted);
    EXPECT_EQ(dirty[0].Payload, "");

    now += Second;
    store.Put("strategy", "a", "back", 1);
    EXPECT_EQ(store.Get("strategy", "a"), "back");

    store.MarkSynced(Dirty());  // the acknowledged tombstone of b is gone, a is clean
    EXPECT_TRUE(Dirty().empty());
    // No row of b is left, so the server's delete has nothing to remove and no kind is reported.
    EXPECT_EQ(store.ApplyRemote({Remote("b", "", now, true)}), std::set<std::string>());
}

TEST_F(AccountItemStoreTest, SeedNeverOverwritesWrittenOrSynchronisedItems) {
    store.Seed("strategy", "ex", "v1", 0);
    store.Seed("strategy", "ex", "v2", 0);  // an earlier seed is replaced and stays at stamp 0
    EXPECT_EQ(store.Get("strategy", "ex"), "v2");
    // Stamp 0 makes a seed the oldest possible version. It is dirty and would be pushed, yet an
    // item from the server with any later stamp replaces it, as the next step shows.
    EXPECT_EQ(Dirty()[0].UpdatedAt.Ticks(), 0);

    store.ApplyRemote({Remote("ex", "server", Second)});
    // The row now comes from the server, so the seed is ignored although the row is clean. A row
    // written by the user is protected in the same way below.
    store.Seed("strategy", "ex", "v3", 0);
    EXPECT_EQ(store.Get("strategy", "ex"), "server");

    store.Put("strategy", "mine", "typed", 0);
    store.Seed("strategy", "mine", "example", 0);
    EXPECT_EQ(store.Get("strategy", "mine"), "typed");
}

TEST_F(AccountItemStoreTest, MarkSyncedLeavesRowsChangedDuringThePushDirty) {
    store.Put("strategy", "a", "one", 0);
    const auto pushed = Dirty();
    now += Second;
    store.Put("strategy", "a", "two", 0);
    // The pushed copy says "one" while the row says "two". Clearing the mark by key alone would
    // lose the second write, because it would never be sent.
    store.MarkSynced(pushed);
    ASSERT_EQ(Dirty().size(), 1u);
    EXPECT_EQ(Dirty()[0].Payload, "two");
}

TEST_F(AccountItemStoreTest, MarkSyncedKeepsARewriteWithinTheSameTickDirty) {
    store.Put("strategy", "a", "one", 0);
    const auto pushed = Dirty();
    store.Put("strategy", "a", "two", 0);  // the clock has not moved
    // Both writes carry the same stamp, so comparing stamps is not enough to see that the row has
    // changed since it was read.
    store.MarkSynced(pushed);
    EXPECT_EQ(Dirty().size(), 1u);
}

TEST_F(AccountItemStoreTest, ApplyRemoteFollowsTheNewerWinsRule) {
    struct Case {
        const char* name;
        bool localExists;
        std::int64_t remoteOffset;  // remote stamp minus the dirty local stamp
        bool remoteDeleted;
        std::optional<std::string> expected;
        bool reported;
    };
    // A tie goes to the server, and a local row wins only with a strictly later stamp. With the
    // local stamp at now, an offset of one second back keeps "local" and one second ahead brings
    // "remote". Deletes follow the same comparison, and only a real change of content is reported.
    const Case cases[] = {
        {"equal stamps apply the server copy", true, 0, false, "remote", true},
        {"an older server copy loses to a dirty local row", true, -Second, false, "local", false},
        {"a newer server copy wins", true, Second, false, "remote", true},
        {"a newer remote delete removes the row", true, Second, true, std::nullopt, true},
        {"an older remote delete loses", true, -Second, true, "local", false},
        {"a delete of an unknown key changes nothing", false, 0, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each in-memory database belongs to its own connection, so the cases cannot see each
        // other's rows.
        AccountItemStore s(":memory:", [this] { return DateTime(now, DateTimeKind::Utc); });
        if (c.localExists) s.Put("strategy", "k", "local", 0);
        const auto kinds = s.ApplyRemote({Remote("k", "remote", now + c.remoteOffset, c.remoteDeleted)});
        EXPECT_EQ(s.Get("strategy", "k"), c.expected);
        EXPECT_EQ(kinds.count("strategy") == 1, c.reported);
    }
}

TEST_F(AccountItemStoreTest, ApplyRemoteOfAnIdenticalItemCleansItWithoutReportingIt) {
    store.Put("strategy", "k", "same", 3);
    // Payload and sort both match, so nothing visible changes and no kind is returned. The
    // server's later stamp is still taken over and the dirty mark is cleared, which saves a
    // needless push.
    EXPECT_TRUE(store.ApplyRemote({Remote("k", "same", now + Second, false, 3)}).empty());
    EXPECT_TRUE(Dirty().empty());
    EXPECT_EQ(store.GetAll("strategy")[0].UpdatedAt.Ticks(), now + Second);
}

TEST_F(AccountItemStoreTest, MarkAllDirtyAndResetKind) {
    // Rows that come from the server are stored clean, so the marks seen below can only come from
    // MarkAllDirty.
    store.ApplyRemote({Remote("a", "A", Second), Remote("b", "B", Second)});
    QSignalSpy changed(&store, &IAccountItemStore::Changed);
    store.MarkAllDirty("strategy");
    // Two rows are marked, but the signal is raised once for the whole call.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Dirty().size(), 2u);
    EXPECT_EQ(Dirty()[0].UpdatedAt.Ticks(), Second);  // stamps untouched

    store.ReplaceAll("strategy", {{"a", "A", 0}});  // b becomes a tombstone
    // Resetting keeps live rows but makes them clean, and it removes the tombstone of b entirely.
    store.ResetKind("strategy");
    EXPECT_TRUE(Dirty().empty());
    EXPECT_EQ(store.Get("strategy", "a"), "A");
    EXPECT_TRUE(store.ApplyRemote({Remote("b", "", 2 * Second, true)}).empty());  // no clean tombstone stayed
}

TEST_F(AccountItemStoreTest, LocalKeysAndTheLastRevision) {
    EXPECT_EQ(store.GetLastRev(), 0);
    store.SetLastRev(42);
    EXPECT_EQ(store.GetLastRev(), 42);
    EXPECT_EQ(store.GetLocal("seeded"), std::nullopt);
    store.SetLocal("seeded", "1");
    EXPECT_EQ(store.GetLocal("seeded"), "1");
    // Local keys and the revision are kept apart from the items, so they are never offered for a
    // push.
    EXPECT_TRUE(Dirty().empty());
}

TEST(AccountItemStoreFileTest, ReopensTheSameItemsInWalModeAndRefusesUseAfterDispose) {
    TempFolder folder;
    const std::string path = folder.File("account.db");
    {
        AccountItemStore store(path);
        store.Put("watchlist", "main", "[1,2]", 0);
        store.SetLastRev(7);
        store.Dispose();
        // A disposed store throws on use instead of opening the file again.
        EXPECT_THROW(store.Get("watchlist", "main"), std::exception);
    }
    AccountItemStore again(path);
    EXPECT_EQ(again.Get("watchlist", "main"), "[1,2]");
    EXPECT_EQ(again.GetLastRev(), 7);
    again.Dispose();
    SqliteDatabase raw(path, {});
    // SQLite records WAL mode in the database file itself, so a separate connection that did not
    // ask for it still reports it.
    const auto mode = raw.QueryValue("PRAGMA journal_mode");
    EXPECT_EQ(std::get<std::string>(mode), "wal");
    // The dirty mark is stored in the file and survives the reopening, so an item written before a
    // restart can still be pushed later.
    EXPECT_EQ(std::get<std::int64_t>(raw.QueryValue("SELECT COUNT(*) FROM items WHERE Dirty = 1")), 1);
}

TEST(AccountItemStoreFileTest, ANonNumericRevisionCountsAsZero) {
    TempFolder folder;
    const std::string path = folder.File("account.db");
    {
        // Opening the store once creates the tables that the direct insert below needs.
        AccountItemStore store(path);
        store.Dispose();
    }
    {
        SqliteDatabase raw(path, {});
        // The revision is kept as text in the key-value table, so a value that is not a number can
        // get there. Reading it then gives 0, the same as a store that has never been
        // synchronised.
        raw.Execute("INSERT OR REPLACE INTO kv (Key, Value) VALUES ('sync.last_rev', 'forty')");
    }
    AccountItemStore store(path);
    EXPECT_EQ(store.GetLastRev(), 0);
}

}  // namespace
}  // namespace tavlin::testing
