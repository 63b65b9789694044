#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace tavlin::devserver {

// Runs a job's independent pieces (a sweep's combinations, a search's candidates, a portfolio's
// slices, robustness start bars) on a pool of threads, this one among them.
class WorkerPool {
public:
    // One worker's run of a piece by its index; it may keep state between its pieces (its own
    // backtest cache, the strategy it read).
    using Piece = std::function<void(std::size_t index)>;
    // Makes a worker's piece runner, on that worker's thread.
    using MakeWorker = std::function<Piece()>;
    // The number of pieces finished so far; called on the worker that finished one.
    using Finished = std::function<void(std::size_t done)>;

    // Runs every index of [0, count) once on up to `workers` threads, until all ran, the job was
    // canceled or a piece failed. The first failure (of a piece or of making a worker) stops the
    // others and is rethrown here. False when canceled before every piece ran.
    static bool Run(std::size_t count, unsigned workers, const std::atomic<bool>& canceled, const MakeWorker& make,
                    const Finished& finished = {});
};

}  // namespace tavlin::devserver
