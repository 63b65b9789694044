#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace tavlin {

// Runs short callbacks when their deadlines pass, on one background thread of its own, so that
// time-outs work from any thread whether or not it runs an event loop. Callbacks must be quick and
// must not block: they mark state and post the real work elsewhere.
class DeadlineScheduler {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;

    // The process-wide scheduler; its thread starts on first use and lives until the process ends.
    static DeadlineScheduler& Instance();

    // Schedules the callback; the id is never 0.
    Id Schedule(Clock::time_point deadline, std::function<void()> callback);
    Id ScheduleAfter(std::chrono::milliseconds delay, std::function<void()> callback) {
        return Schedule(Clock::now() + delay, std::move(callback));
    }
    // Drops a callback that has not started; true when it was dropped. A callback already running is
    // not waited for, so callers must tolerate a late call.
    bool Cancel(Id id);

    DeadlineScheduler(const DeadlineScheduler&) = delete;
    DeadlineScheduler& operator=(const DeadlineScheduler&) = delete;

private:
    DeadlineScheduler();
    ~DeadlineScheduler() = default;
    void Run();

    struct State;
    State* state_;
};

}  // namespace tavlin
