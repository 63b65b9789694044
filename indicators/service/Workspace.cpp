#include "indicators/service/Workspace.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace tavlin::detail {

namespace {

constexpr std::size_t kAlignment = 64;

std::size_t Rounded(std::size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

std::byte* AllocateAligned(std::size_t bytes) {
    return static_cast<std::byte*>(::operator new (bytes, std::align_val_t{kAlignment}));
}

void FreeAligned(std::byte* block) { ::operator delete (block, std::align_val_t{kAlignment}); }

// One per thread: the indicator calls of a thread run one at a time, so the blocks of a call nest.
struct Arena {
    std::byte* block = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t wanted = 0;  // what the last calls needed at once, for the next growth

    ~Arena() {
        if (block != nullptr) FreeAligned(block);
    }

    std::byte* Take(std::size_t bytes) {
        wanted = std::max(wanted, used + bytes);
        if (used == 0 && wanted > capacity && wanted <= Workspace::kRetainedBytes) {
            if (block != nullptr) FreeAligned(block);
            capacity = std::min(Workspace::kRetainedBytes, std::max(wanted, capacity * 2));
            block = AllocateAligned(capacity);
        }
        if (used + bytes > capacity) return nullptr;
        std::byte* result = block + used;
        used += bytes;
        return result;
    }

    void Give(std::byte* data, std::size_t bytes) {
        assert(data + bytes == block + used);
        (void)data;
        used -= bytes;
    }
};

thread_local Arena arena;

}  // namespace

Workspace::Workspace(std::size_t bytes) : bytes_(Rounded(bytes)) {
    if (bytes_ == 0) return;
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every block is its own heap allocation, so that a kernel reading or writing
    // past its arrays is caught rather than hidden inside the arena.
    data_ = AllocateAligned(bytes_);
    return;
#endif
    data_ = arena.Take(bytes_);
    fromArena_ = data_ != nullptr;
    if (!fromArena_) data_ = AllocateAligned(bytes_);
}

Workspace::~Workspace() { Release(); }

bool Workspace::UsesArena() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

void Workspace::Release() {
    if (data_ == nullptr) return;
    if (fromArena_) {
        arena.Give(data_, bytes_);
    } else {
        FreeAligned(data_);
    }
    data_ = nullptr;
}

Workspace::Workspace(Workspace&& other) noexcept
    : data_(other.data_), bytes_(other.bytes_), fromArena_(other.fromArena_) {
    other.data_ = nullptr;
}

Workspace& Workspace::operator=(Workspace&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = other.data_;
        bytes_ = other.bytes_;
        fromArena_ = other.fromArena_;
        other.data_ = nullptr;
    }
    return *this;
}

}  // namespace tavlin::detail
