/*
 * Shares numbered pieces among threads through one atomic counter: each worker makes its piece
 * runner, then draws the next index until none is left, the job is canceled or a worker fails.
 */
#include "devserver/research/WorkerPool.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tavlin::devserver {

bool WorkerPool::Run(std::size_t count, unsigned workers, const std::atomic<bool>& canceled, const MakeWorker& make,
                     const Finished& finished) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;

    const auto work = [&] {
        try {
            const Piece piece = make();
            while (!stop.load() && !canceled.load()) {
                // The atomic step hands each index to exactly one worker, and faster workers
                // simply draw more of them.
                const std::size_t index = next.fetch_add(1);
                if (index >= count) return;
                piece(index);
                const std::size_t finishedCount = done.fetch_add(1) + 1;
                if (finished) finished(finishedCount);
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    };
    const unsigned width =
        std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(std::max<std::size_t>(count, 1))));
    {
        // The jthreads join at the end of this block, so below it no worker runs and failure can
        // be read without the mutex.
        std::vector<std::jthread> pool;
        for (unsigned i = 1; i < width; ++i) pool.emplace_back(work);
        work();
    }
    if (failure) std::rethrow_exception(failure);
    return !(canceled.load() && done.load() < count);
}

}  // namespace tavlin::devserver
