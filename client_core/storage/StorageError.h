#pragma once

#include <string>

#include "core/errors/Errors.h"

namespace tavlin {

// A local database could not be opened or used. The message names the file, so that a user or a
// support request can find it; the SQLite result code tells callers what kind of failure it was.
class StorageError : public TavlinError {
public:
    StorageError(const std::string& message, std::string path, int sqliteCode)
        : TavlinError(message), path_(std::move(path)), sqliteCode_(sqliteCode) {}

    const std::string& Path() const { return path_; }
    // The extended SQLite result code (SQLITE_BUSY, SQLITE_NOTADB, ...), or 0 when SQLite did not fail.
    int SqliteCode() const { return sqliteCode_; }
    // The database was still locked by another connection when the busy time-out ran out.
    bool IsBusy() const { return (sqliteCode_ & 0xff) == 5 || (sqliteCode_ & 0xff) == 6; }
    // The file is damaged or is not a database at all.
    bool IsCorrupt() const { return (sqliteCode_ & 0xff) == 11 || (sqliteCode_ & 0xff) == 26; }

private:
    std::string path_;
    int sqliteCode_;
};

}  // namespace tavlin
