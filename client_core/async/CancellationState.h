#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "client_core/async/DeadlineScheduler.h"

namespace tavlin::detail {

// What a source and its tokens share. Callbacks run outside the lock, so a callback may register,
// unregister or cancel other sources freely.
struct CancellationState {
    std::mutex mutex;
    std::atomic<bool> canceled{false};
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;  // in registration order
    DeadlineScheduler::Id timer = 0;

    // 0 when already canceled: the caller then runs the callback itself.
    std::uint64_t Add(std::function<void()> callback);
    void Remove(std::uint64_t id);
    void Cancel();
};

}  // namespace tavlin::detail
