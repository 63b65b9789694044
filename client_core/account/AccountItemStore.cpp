/*
 * Keeps account items in SQLite together with what the server has not yet acknowledged. Local
 * edits pass through Write, which marks the row dirty and keeps a removal as a tombstone. A sync
 * takes GetDirty, passes the pushed items to MarkSynced and stores incoming ones with ApplyRemote.
 * One mutex guards the connection; Changed is emitted after its release, so a slot may call the
 * store again. ApplyRemote returns the changed kinds instead of emitting.
 */
#include "client_core/account/AccountItemStore.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/errors/Errors.h"

namespace tavlin {

namespace {

constexpr const char* LastRevKey = "sync.last_rev";

SqliteOpenOptions OptionsFor(const std::string& path) {
    SqliteOpenOptions options;
    options.BusyTimeout = AccountItemStore::BusyTimeout;
    // Only a file gets these settings: write-ahead logging, with a sync at each commit so that a
    // committed edit survives a power loss.
    if (path != SqliteDatabase::InMemory) {
        options.JournalMode = SqliteJournalMode::Wal;
        options.Synchronous = SqliteSynchronous::Full;
    }
    return options;
}

AccountItem ToItem(const AccountItemRow& row) {
    return AccountItem{row.Key, row.Payload, row.Sort, DateTime(row.UpdatedAtTicks, DateTimeKind::Utc)};
}

}  // namespace

AccountItemStore::AccountItemStore(const std::string& path, Clock clock)
    : path_(path),
      clock_(clock ? std::move(clock) : Clock([] { return DateTime::UtcNow(); })),
      db_(std::make_unique<SqliteDatabase>(path, OptionsFor(path))),
      items_(AccountItemTable()),
      kv_(KeyValueTable("kv")) {
    items_.Create(*db_);
    kv_.Create(*db_);
}

AccountItemStore::~AccountItemStore() = default;

// Call with mutex_ held, since Dispose resets the connection under it; after Dispose each access
// ends in this exception.
SqliteDatabase& AccountItemStore::Db() {
    if (!db_) {
        throw InvalidOperationError("The account store " + path_ + " has been closed.");
    }
    return *db_;
}

// Stores one local change and returns whether a row was written, which decides if the caller emits
// Changed. The caller holds mutex_. A stamp of 0 marks a seed.
bool AccountItemStore::Write(const std::string& kind, const std::string& key, const std::string& payload,
                             std::int64_t sort, bool deleted, std::int64_t stamp) {
    SqliteDatabase& db = Db();
    const std::string id = AccountItemRow::IdFor(kind, key);
    const std::optional<AccountItemRow> row = items_.Get(db, id);
    // Equal content keeps its old stamp and mark, so saving the same value twice causes no new
    // push.
    if (row && row->Deleted == deleted && row->Payload == payload && row->Sort == sort) {
        return false;
    }
    // Removing a key that has no row needs no tombstone.
    if (!row && deleted) {
        return false;
    }
    // A seed never replaces a row with a real stamp, be it an edit, a server item or a tombstone,
    // so a removed default does not return while its tombstone exists. An earlier seed, stamped 0,
    // can be replaced.
    if (stamp == 0 && row && row->UpdatedAtTicks > 0) {
        return false;
    }
    // Seeds are marked dirty too, but with stamp 0 they give way to any server version in
    // ApplyRemote.
    items_.InsertOrReplace(db, AccountItemRow{id, kind, key, payload, sort, stamp, deleted, true});
    return true;
}

std::vector<AccountItem> AccountItemStore::GetAll(const std::string& kind) {
    std::vector<AccountItemRow> rows;
    {
        std::lock_guard lock(mutex_);
        rows = items_.Select(Db(), "WHERE \"Kind\" = ? AND \"Deleted\" = 0", {kind});
    }
    // The highest Sort comes first and equal values keep the query's order. The rows are copies,
    // so this needs no lock.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.Sort > b.Sort; });
    std::vector<AccountItem> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        items.push_back(ToItem(row));
    }
    return items;
}

std::optional<std::string> AccountItemStore::Get(const std::string& kind, const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto row = items_.Get(Db(), AccountItemRow::IdFor(kind, key));
    if (!row || row->Deleted) {
        return std::nullopt;
    }
    return row->Payload;
}

void AccountItemStore::Put(const std::string& kind, const std::string& key, const std::string& payload,
                           std::int64_t sort) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = Write(kind, key, payload, sort, false, clock_().Ticks());
    }
    if (changed) {
        emit Changed(kind);
    }
}

void AccountItemStore::Seed(const std::string& kind, const std::string& key, const std::string& payload,
                            std::int64_t sort) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        changed = Write(kind, key, payload, sort, false, 0);
    }
    if (changed) {
        emit Changed(kind);
    }
}

void AccountItemStore::ReplaceAll(const std::string& kind, const std::vector<AccountItemInput>& items) {
    // The last entry of a key counts, in the order of the first entry.
    std::vector<AccountItemInput> given;
    // Maps each key to its place in `given`: the input A=1, B=2, A=3 becomes A=3, B=2.
    std::map<std::string, std::size_t> positions;
    for (const auto& item : items) {
        const auto [it, inserted] = positions.emplace(item.Key, given.size());
        if (inserted) {
            given.push_back(item);
        } else {
            given[it->second] = item;
        }
    }
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        SqliteDatabase& db = Db();
        const std::int64_t now = clock_().Ticks();
        // Removals and writes share one transaction, so a failure midway does not leave half of
        // the new list.
        db.InTransaction([&] {
            const auto live = items_.Select(db, "WHERE \"Kind\" = ? AND \"Deleted\" = 0", {kind});
            for (const auto& row : live) {
                if (positions.count(row.Key) == 0) {
                    // Write stands first in the condition; after `changed ||` it would be skipped
                    // once one row had changed.
                    changed = Write(kind, row.Key, "", 0, true, now) || changed;
                }
            }
            for (const auto& item : given) {
                changed = Write(kind, item.Key, item.Payload, item.Sort, false, now) || changed;
            }
        });
    }
    if (changed) {
        emit Changed(kind);
    }
}

std::vector<SyncItemDto> AccountItemStore::GetDirty(const std::set<std::string>& kinds) {
    std::vector<AccountItemRow> rows;
    {
        std::lock_guard lock(mutex_);
        // Tombstones are included, since the server must learn of removals as well.
        rows = items_.Select(Db(), "WHERE \"Dirty\" = 1");
    }
    std::vector<SyncItemDto> dirty;
    for (const auto& row : rows) {
        if (kinds.count(row.Kind) == 0) {
            continue;
        }
        SyncItemDto item;
        item.Kind = row.Kind;
        item.Key = row.Key;
        item.Payload = row.Payload;
        item.Sort = row.Sort;
        item.UpdatedAt = DateTime(row.UpdatedAtTicks, DateTimeKind::Utc);
        item.Deleted = row.Deleted;
        dirty.push_back(std::move(item));
    }
    return dirty;
}

void AccountItemStore::MarkSynced(const std::vector<SyncItemDto>& pushed) {
    std::lock_guard lock(mutex_);
    SqliteDatabase& db = Db();
    db.InTransaction([&] {
        for (const auto& item : pushed) {
            auto row = items_.Get(db, AccountItemRow::IdFor(item.Kind, item.Key));
            // A different stamp means the row was edited after GetDirty: pushed at 100 and edited
            // at 105, it stays dirty for the next push.
            if (!row || row->UpdatedAtTicks != item.UpdatedAt.Ticks()) {
                continue;
            }
            // A row written again while the push was on its way keeps its mark only if its content
            // differs; a rewrite within the same tick with other content would otherwise be lost.
            if (row->Payload != item.Payload || row->Deleted != item.Deleted || row->Sort != item.Sort) {
                continue;
            }
            // An acknowledged tombstone has done its work and its row goes; a live row only loses
            // its mark.
            if (row->Deleted) {
                items_.Delete(db, row->Id);
            } else {
                row->Dirty = false;
                items_.InsertOrReplace(db, *row);
            }
        }
    });
}

std::set<std::string> AccountItemStore::ApplyRemote(const std::vector<SyncItemDto>& items) {
    std::set<std::string> changedKinds;
    std::lock_guard lock(mutex_);
    SqliteDatabase& db = Db();
    db.InTransaction([&] {
        for (const auto& remote : items) {
            const std::string id = AccountItemRow::IdFor(remote.Kind, remote.Key);
            const auto local = items_.Get(db, id);
            const std::int64_t ticks = remote.UpdatedAt.Ticks();
            // Only an unacknowledged local edit that is strictly newer wins. A dirty row at 200
            // withstands a remote item at 150, but not one at 200.
            if (local && local->Dirty && local->UpdatedAtTicks > ticks) {
                continue;
            }
            // Compares content without the stamp, so the server's echo of a pushed item is not
            // reported as a change.
            const bool same = local && local->Deleted == remote.Deleted && local->Payload == remote.Payload &&
                              local->Sort == remote.Sort;
            // Written even when the content is the same, to take over the server's stamp and clear
            // the dirty mark.
            if (!remote.Deleted) {
                items_.InsertOrReplace(
                    db, AccountItemRow{id, remote.Kind, remote.Key, remote.Payload, remote.Sort, ticks, false, false});
            } else if (local) {
                items_.Delete(db, id);
            }
            // A remote removal of a key without a local row changes nothing and is not reported.
            if (!same && (local || !remote.Deleted)) {
                changedKinds.insert(remote.Kind);
            }
        }
    });
    return changedKinds;
}

// Marks tombstones as well and leaves the stamps alone, so a newer server version still wins.
// Changed is emitted even if the kind has no rows.
void AccountItemStore::MarkAllDirty(const std::string& kind) {
    {
        std::lock_guard lock(mutex_);
        Db().Execute("UPDATE items SET Dirty = 1 WHERE Kind = ?", {kind});
    }
    emit Changed(kind);
}

// Drops pending removals and clears the marks, so nothing of this kind is left to push; live rows
// keep their content. No Changed is emitted.
void AccountItemStore::ResetKind(const std::string& kind) {
    std::lock_guard lock(mutex_);
    SqliteDatabase& db = Db();
    db.Execute("DELETE FROM items WHERE Kind = ? AND Deleted = 1", {kind});
    db.Execute("UPDATE items SET Dirty = 0 WHERE Kind = ?", {kind});
}

std::optional<std::string> AccountItemStore::GetLocal(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The prefix keeps these names apart from the sync revision, which shares the table.
    const auto row = kv_.Get(Db(), "local." + name);
    return row ? row->Value : std::nullopt;
}

void AccountItemStore::SetLocal(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    kv_.InsertOrReplace(Db(), KeyValueRow{"local." + name, value});
}

std::int64_t AccountItemStore::GetLastRev() {
    std::lock_guard lock(mutex_);
    const auto row = kv_.Get(Db(), std::string(LastRevKey));
    if (!row || !row->Value) {
        return 0;
    }
    const std::string& text = *row->Value;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12x" or an empty text counts as 0, the same as no stored
    // revision.
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return value;
}

void AccountItemStore::SetLastRev(std::int64_t revision) {
    std::lock_guard lock(mutex_);
    kv_.InsertOrReplace(Db(), KeyValueRow{LastRevKey, std::to_string(revision)});
}

void AccountItemStore::Dispose() {
    std::lock_guard lock(mutex_);
    // Closes the connection while the object lives on for those still holding it; a second call
    // does nothing.
    db_.reset();
}

}  // namespace tavlin
