#pragma once

#include <cstddef>
#include <memory>

namespace tavlin::detail {

class WorkspaceArena;

// Temporary memory of one indicator call (the candle columns, the kernel's intermediate series, its
// output before the points are built). Blocks come from a per-thread arena kept from call to call, so
// the temporaries of a call cost no heap allocation and touch no fresh pages. The arena grows to what
// a thread's calls need at once, up to kRetainedBytes (the temporaries of a million-candle call);
// anything beyond is taken from the heap and returned at once.
//
// The nesting of a call releases blocks in the reverse order of their creation. A block released out of
// that order, or on another thread than the one that made it, stays reserved until the blocks above it
// are released too, so no two live blocks ever share memory; the arena lives as long as its last block.
class Workspace {
public:
    static constexpr std::size_t kRetainedBytes = std::size_t{64} << 20;
    // False in builds with AddressSanitizer, where every block is a heap allocation of its own.
    static bool UsesArena();

    Workspace() = default;
    explicit Workspace(std::size_t bytes);
    ~Workspace();
    Workspace(Workspace&& other) noexcept;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    // Assigning would release the old block in the middle of the nesting, and is never needed.
    Workspace& operator=(Workspace&& other) = delete;

    // 64-byte aligned; null for a block of 0 bytes.
    std::byte* Data() const { return data_; }
    double* Doubles() const { return reinterpret_cast<double*>(data_); }

private:
    std::byte* data_ = nullptr;
    std::size_t bytes_ = 0;
    // The arena the block came from; none for a heap block.
    std::shared_ptr<WorkspaceArena> arena_;
};

}  // namespace tavlin::detail
