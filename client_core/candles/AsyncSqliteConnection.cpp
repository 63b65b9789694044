/*
 * One worker thread opens the handle and drains the queue; mutex_ guards jobs_ and stopping_,
 * which callers share with it.
 */
#include "client_core/candles/AsyncSqliteConnection.h"

namespace tavlin {

AsyncSqliteConnection::AsyncSqliteConnection(std::string path, SqliteOpenOptions options)
    : path_(std::move(path)), options_(options) {
    worker_ = std::thread([this] { Run(); });
}

AsyncSqliteConnection::~AsyncSqliteConnection() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void AsyncSqliteConnection::Enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void AsyncSqliteConnection::Run() {
    std::unique_ptr<SqliteDatabase> db;
    std::exception_ptr openError;
    try {
        db = std::make_unique<SqliteDatabase>(path_, options_);
    } catch (...) {
        // Kept, since an exception leaving the thread would terminate the program; jobs get it
        // with a null handle.
        openError = std::current_exception();
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Empty here means stopping_ is set, so jobs queued before the stop still run first.
            if (jobs_.empty()) {
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so callers can enqueue meanwhile.
        job(db.get(), openError);
    }
}

}  // namespace tavlin
