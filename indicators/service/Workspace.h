#pragma once

#include <cstddef>

namespace tavlin::detail {

// Temporary memory of one indicator call (the candle columns, the kernel's intermediate series, its
// output before the points are built). Blocks come from a per-thread arena kept from call to call, so
// the temporaries of a call cost no heap allocation and touch no fresh pages. The arena grows to what
// a thread's calls need at once, up to kRetainedBytes (the temporaries of a million-candle call);
// anything beyond is taken from the heap and returned at once. Blocks are released in the reverse
// order of their creation, which the nesting of a call guarantees.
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
    Workspace& operator=(Workspace&& other) noexcept;

    // 64-byte aligned; null for a block of 0 bytes.
    std::byte* Data() const { return data_; }
    double* Doubles() const { return reinterpret_cast<double*>(data_); }

private:
    void Release();

    std::byte* data_ = nullptr;
    std::size_t bytes_ = 0;
    bool fromArena_ = false;
};

}  // namespace tavlin::detail
