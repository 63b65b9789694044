/*
 * Callers put callbacks into a map ordered by deadline, and a single detached thread sleeps until
 * the front deadline, takes that entry out and runs it with the mutex released. A second map from
 * id to deadline lets a cancel rebuild the full key of an entry. Both maps change together under
 * the mutex, so an id is in both or in neither.
 */
#include "client_core/async/DeadlineScheduler.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tavlin {

struct DeadlineScheduler::State {
    std::mutex mutex;
    std::condition_variable wake;
    // Ordered by deadline, then by id so that equal deadlines run in scheduling order.
    std::map<std::pair<Clock::time_point, Id>, std::function<void()>> queue;
    std::unordered_map<Id, Clock::time_point> deadlines;
    Id nextId = 1;
};

DeadlineScheduler& DeadlineScheduler::Instance() {
    // Never destroyed: callbacks may still be scheduled or cancelled from static destructors.
    static DeadlineScheduler* instance = new DeadlineScheduler();
    return *instance;
}

DeadlineScheduler::DeadlineScheduler() : state_(new State) {
    std::thread([this] { Run(); }).detach();
}

DeadlineScheduler::Id DeadlineScheduler::Schedule(Clock::time_point deadline, std::function<void()> callback) {
    std::lock_guard lock(state_->mutex);
    const Id id = state_->nextId++;
    // Only a new front entry has to shorten the thread's sleep. With the front due in 500 ms,
    // adding one for 800 ms wakes nobody, while one for 200 ms does.
    const bool earliest = state_->queue.empty() || deadline < state_->queue.begin()->first.first;
    state_->queue.emplace(std::make_pair(deadline, id), std::move(callback));
    state_->deadlines.emplace(id, deadline);
    if (earliest) {
        state_->wake.notify_one();
    }
    return id;
}

bool DeadlineScheduler::Cancel(Id id) {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->deadlines.find(id);
    // An entry leaves both maps before its callback starts, so an id that is running, finished or
    // already cancelled is not found.
    if (found == state_->deadlines.end()) {
        return false;
    }
    state_->queue.erase(std::make_pair(found->second, id));
    state_->deadlines.erase(found);
    return true;
}

void DeadlineScheduler::Run() {
    std::unique_lock lock(state_->mutex);
    for (;;) {
        if (state_->queue.empty()) {
            state_->wake.wait(lock);
            continue;
        }
        const auto first = state_->queue.begin();
        // Copied out of the map, because a cancel during the wait may erase the entry it came
        // from.
        const auto deadline = first->first.first;
        // The front is looked up afresh after each wait: the wake may be spurious, or the front
        // may have been cancelled or overtaken.
        if (Clock::now() < deadline) {
            state_->wake.wait_until(lock, deadline);
            continue;
        }
        auto callback = std::move(first->second);
        state_->deadlines.erase(first->first.second);
        state_->queue.erase(first);
        // Unlocked so that the callback may itself call Schedule or Cancel, which take this same
        // mutex.
        lock.unlock();
        callback();
        callback = nullptr;  // captured state is released outside the lock as well
        lock.lock();
    }
}

}  // namespace tavlin
