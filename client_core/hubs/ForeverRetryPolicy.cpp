/*
 * Picks the reconnect delay from a table by retry count, holding the last entry once the count
 * runs past the end.
 */
#include "client_core/hubs/ForeverRetryPolicy.h"

#include <algorithm>

namespace tavlin {

using std::chrono::milliseconds;

ForeverRetryPolicy::ForeverRetryPolicy()
    : table_{milliseconds(0), milliseconds(2'000), milliseconds(5'000), milliseconds(10'000), milliseconds(30'000)} {}

ForeverRetryPolicy::ForeverRetryPolicy(std::vector<milliseconds> table) : table_(std::move(table)) {}

milliseconds ForeverRetryPolicy::DelayFor(int count) const {
    // Must come first: an empty table would give clamp an upper bound of -1, below its lower one.
    if (table_.empty()) return milliseconds(0);
    const auto index = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(table_.size()) - 1));
    return table_[index];
}

}  // namespace tavlin
