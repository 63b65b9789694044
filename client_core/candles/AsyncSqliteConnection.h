#pragma once

#include <QCoro/QCoroTask>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "client_core/async/ThreadResumer.h"
#include "client_core/storage/SqliteDatabase.h"

namespace tavlin {

// A database connection that lives on a worker thread of its own: the thread opens the handle, runs
// the queued jobs one at a time in arrival order and closes it, so statements are serialised without a
// lock around SQLite and callers never block on the disk. A caller co_awaits a job and resumes on its
// own thread with the job's result or error.
//   auto reading = connection.RunAsync([](SqliteDatabase& db) { return db.QueryValue("SELECT 1"); });
//   SqliteValue one = co_await reading;
class AsyncSqliteConnection {
public:
    AsyncSqliteConnection(std::string path, SqliteOpenOptions options);
    AsyncSqliteConnection(const AsyncSqliteConnection&) = delete;
    AsyncSqliteConnection& operator=(const AsyncSqliteConnection&) = delete;
    // Runs the jobs already queued, then closes the handle and joins the worker.
    ~AsyncSqliteConnection();

    const std::string& Path() const { return path_; }

    // Runs work(SqliteDatabase&) on the worker. A failure to open the file is the error of every job.
    template <class F>
    auto RunAsync(F work) -> QCoro::Task<std::invoke_result_t<F&, SqliteDatabase&>> {
        using R = std::invoke_result_t<F&, SqliteDatabase&>;
        auto state = std::make_shared<JobState<R>>();
        state->Work = std::move(work);
        // Named, not braced inside the co_await: GCC 12 miscompiles a braced operand.
        JobAwaiter<R> awaiter{this, state};
        co_await awaiter;
        if (state->Error) {
            std::rethrow_exception(state->Error);
        }
        if constexpr (!std::is_void_v<R>) {
            co_return std::move(*state->Result);
        }
    }

    using Job = std::function<void(SqliteDatabase*, std::exception_ptr)>;
    // Queues a job nobody waits for; it gets the handle, or the error of opening the file.
    void Post(Job job) { Enqueue(std::move(job)); }

private:
    template <class R>
    struct JobState {
        std::function<R(SqliteDatabase&)> Work;
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> Result{};
        std::exception_ptr Error;
    };

    template <class R>
    struct JobAwaiter {
        AsyncSqliteConnection* Connection;
        std::shared_ptr<JobState<R>> State;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            Connection->Enqueue([state = State, resumer = ThreadResumer::ForCurrentThread(), handle](
                                    SqliteDatabase* db, std::exception_ptr openError) {
                try {
                    if (openError) {
                        std::rethrow_exception(openError);
                    }
                    if constexpr (std::is_void_v<R>) {
                        state->Work(*db);
                    } else {
                        state->Result.emplace(state->Work(*db));
                    }
                } catch (...) {
                    state->Error = std::current_exception();
                }
                resumer.Resume(handle);
            });
        }
        void await_resume() const noexcept {}
    };

    void Enqueue(Job job);
    void Run();

    std::string path_;
    SqliteOpenOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tavlin
