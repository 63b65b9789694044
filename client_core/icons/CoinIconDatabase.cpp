/*
 * Keeps coin icon rows in SQLite on a thread of its own, so callers never block on the disk. The
 * constructor queues Create first; GetAsync and PutAsync then queue their work through Post to the
 * same context object, which runs it in order, one at a time. Results and errors travel back
 * through a QFuture that the calling coroutine awaits.
 */
#include "client_core/icons/CoinIconDatabase.h"

#include <QCoro/QCoroFuture>
#include <QMetaObject>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace tavlin {
namespace {

const auto& Table() {
    static const auto table = CachedCoinIconTable();
    return table;
}

}  // namespace

CoinIconDatabase::CoinIconDatabase(std::string path) : path_(std::move(path)) {
    thread_.setObjectName(QStringLiteral("CoinIconDatabase"));
    // Has no parent because Qt won't move an object with a parent to another thread.
    context_ = new QObject();
    context_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_.start();
    QMetaObject::invokeMethod(
        context_, [this] { Create(); }, Qt::QueuedConnection);
}

CoinIconDatabase::~CoinIconDatabase() {
    // Ends the event loop after the work now running; calls still queued are dropped, and their
    // PendingWork reports the error.
    thread_.quit();
    thread_.wait();
    db_.reset();  // the thread has ended: nothing else touches the connection
}

void CoinIconDatabase::Create() {
    try {
        SqliteOpenOptions options;
        options.JournalMode = SqliteJournalMode::Default;  // the rollback journal
        options.BusyTimeout = std::chrono::seconds(1);
        auto db = std::make_unique<SqliteDatabase>(path_, options);
        Table().Create(*db);
        // Set only after the table exists, so later work finds either a usable database or
        // creationError_.
        db_ = std::move(db);
    } catch (...) {
        // An exception must not escape into the event loop; it is kept and rethrown to each later
        // call.
        creationError_ = std::current_exception();
    }
}

// A promise the database thread may never reach: when the store closes with the work still queued, the
// work goes unrun and whoever awaits it gets an error instead of a finished future without a result.
template <class T>
struct CoinIconDatabase::PendingWork {
    QPromise<T> Promise;
    bool Done = false;
    ~PendingWork() {
        if (Done) return;
        Promise.setException(
            std::make_exception_ptr(std::runtime_error("The coin icon store closed before the work ran.")));
        Promise.finish();
    }
};

template <class T>
QFuture<T> CoinIconDatabase::Post(std::function<T(SqliteDatabase&)> work) {
    // Shared with the queued closure: if that is destroyed unrun, the last reference goes and the
    // destructor finishes the future.
    auto pending = std::make_shared<PendingWork<T>>();
    QFuture<T> future = pending->Promise.future();
    pending->Promise.start();
    QMetaObject::invokeMethod(
        context_,
        [this, pending, work = std::move(work)] {
            try {
                if (!db_) {
                    std::rethrow_exception(creationError_);
                }
                pending->Promise.addResult(work(*db_));
            } catch (...) {
                pending->Promise.setException(std::current_exception());
            }
            pending->Promise.finish();
            // Keeps the destructor from finishing the promise a second time.
            pending->Done = true;
        },
        Qt::QueuedConnection);
    return future;
}

QCoro::Task<std::optional<CachedCoinIcon>> CoinIconDatabase::GetAsync(std::string baseAsset) {
    auto future = Post<std::optional<CachedCoinIcon>>(
        [key = std::move(baseAsset)](SqliteDatabase& db) { return Table().Get(db, key); });
    std::optional<CachedCoinIcon> row = co_await future;
    co_return row;
}

QCoro::Task<> CoinIconDatabase::PutAsync(CachedCoinIcon row) {
    auto future = Post<bool>([row = std::move(row)](SqliteDatabase& db) {
        Table().InsertOrReplace(db, row);
        // Post needs a value to hand to addResult, so a write returns a dummy true.
        return true;
    });
    co_await future;
}

}  // namespace tavlin
