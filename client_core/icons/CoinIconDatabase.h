#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client_core/icons/CachedCoinIcon.h"
#include "client_core/storage/SqliteDatabase.h"

namespace tavlin {

// The icon cache's one connection, used only on a thread of its own so that reads and writes never
// run on the caller's (the UI) thread; statements run one after another in the order they were asked
// for. The table is created first; when that fails, every later statement fails with that same error.
class CoinIconDatabase {
public:
    explicit CoinIconDatabase(std::string path);
    ~CoinIconDatabase();
    CoinIconDatabase(const CoinIconDatabase&) = delete;
    CoinIconDatabase& operator=(const CoinIconDatabase&) = delete;

    const std::string& Path() const { return path_; }

    QCoro::Task<std::optional<CachedCoinIcon>> GetAsync(std::string baseAsset);
    // Replaces any row with the same base asset.
    QCoro::Task<> PutAsync(CachedCoinIcon row);

private:
    // Runs the work on the database thread; the future gives its result or its error.
    template <class T>
    struct PendingWork;
    template <class T>
    QFuture<T> Post(std::function<T(SqliteDatabase&)> work);
    void Create();

    std::string path_;
    QThread thread_;
    QObject* context_ = nullptr;  // lives on the database thread
    std::unique_ptr<SqliteDatabase> db_;
    std::exception_ptr creationError_;
};

}  // namespace tavlin
