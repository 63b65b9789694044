#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace tavlin {

// The synchronisation's delays and batch size; tests shorten them.
struct SyncTimings {
    // From the last local write to the run it causes.
    std::chrono::milliseconds Debounce{1500};
    // After the first, second, ... failed run in a row; the last entry repeats.
    std::vector<std::chrono::milliseconds> RetryDelays{std::chrono::seconds(2), std::chrono::seconds(5),
                                                       std::chrono::seconds(10), std::chrono::seconds(30)};
    std::size_t PushBatchSize = 500;

    std::chrono::milliseconds RetryDelay(int failures) const {
        if (RetryDelays.empty()) {
            return std::chrono::milliseconds(0);
        }
        const auto index = static_cast<std::size_t>(failures < 1 ? 0 : failures - 1);
        return RetryDelays[index < RetryDelays.size() ? index : RetryDelays.size() - 1];
    }
};

}  // namespace tavlin
