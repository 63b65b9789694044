#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tavlin::detail {

// Large result vectors (series, equity curves, time lists) kept for reuse once their owner lets them
// go. A fresh vector of megabytes is fresh memory from the system every time: the allocator maps it
// afresh, or trims it off the heap again once it is freed, and the first touch of each 4 KB page is a
// page fault. A backtest of 100,000 candles spent about a quarter of its time on those.
//
// Thread-safe: a result made on one thread may be dropped on another.
template <class T>
class RecycledVectors {
public:
    // Smaller vectors come from the allocator's free lists, without page faults.
    static constexpr std::size_t MinBytes = 64 * 1024;
    // The most the pool keeps, over all its vectors, and how many.
    static constexpr std::size_t BudgetBytes = 256u * 1024 * 1024;
    static constexpr std::size_t MaxKept = 64;

    // An empty vector with room for at least n elements: the closest fit among the kept ones (at most
    // four times the room asked for), otherwise a new one.
    static std::vector<T> Take(std::size_t n) {
        std::vector<T> vector;
        if (n * sizeof(T) >= MinBytes) {
            Pool& pool = Instance();
            const std::lock_guard lock(pool.mutex);
            std::size_t best = pool.kept.size();
            for (std::size_t i = 0; i < pool.kept.size(); ++i) {
                const std::size_t room = pool.kept[i].capacity();
                if (room >= n && room / 4 <= n && (best == pool.kept.size() || room < pool.kept[best].capacity())) {
                    best = i;
                }
            }
            if (best < pool.kept.size()) {
                vector = std::move(pool.kept[best]);
                pool.kept[best] = std::move(pool.kept.back());
                pool.kept.pop_back();
                pool.bytes -= vector.capacity() * sizeof(T);
            }
        }
        vector.reserve(n);
        return vector;
    }

    // Keeps the vector's room for a later Take, without its elements; a small vector, or one beyond the
    // budget, is simply freed.
    static void Give(std::vector<T>&& vector) {
        std::vector<T> kept = std::move(vector);
        const std::size_t bytes = kept.capacity() * sizeof(T);
        if (bytes < MinBytes) return;
        kept.clear();
        Pool& pool = Instance();
        const std::lock_guard lock(pool.mutex);
        if (pool.bytes + bytes > BudgetBytes || pool.kept.size() >= MaxKept) return;
        pool.bytes += bytes;
        pool.kept.push_back(std::move(kept));
    }

    // Shares the vector; when its last owner lets go, its room goes back to the pool.
    static std::shared_ptr<const std::vector<T>> Share(std::vector<T>&& vector) {
        return std::shared_ptr<const std::vector<T>>(new std::vector<T>(std::move(vector)),
                                                     [](const std::vector<T>* shared) {
                                                         // Made non-const above, so it may be emptied.
                                                         auto* owned = const_cast<std::vector<T>*>(shared);
                                                         Give(std::move(*owned));
                                                         delete owned;
                                                     });
    }

private:
    struct Pool {
        std::mutex mutex;
        std::vector<std::vector<T>> kept;
        std::size_t bytes = 0;
    };

    // Never destroyed: a result held in a static object may be dropped after every other static is gone.
    static Pool& Instance() {
        static Pool* const pool = new Pool;
        return *pool;
    }
};

}  // namespace tavlin::detail
