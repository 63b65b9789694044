#include "indicators/service/Workspace.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace tavlin::detail {

namespace {

constexpr std::size_t kAlignment = 64;

std::size_t Rounded(std::size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

std::byte* AllocateAligned(std::size_t bytes) {
    return static_cast<std::byte*>(::operator new (bytes, std::align_val_t{kAlignment}));
}

void FreeAligned(std::byte* block) { ::operator delete (block, std::align_val_t{kAlignment}); }

}  // namespace

// One per thread, used as a stack: the indicator calls of a thread run one at a time, so their blocks
// nest. Only the owning thread takes blocks and moves the top; other threads only hand blocks back.
class WorkspaceArena {
public:
    WorkspaceArena() : owner_(std::this_thread::get_id()) { parked_.reserve(16); }
    WorkspaceArena(const WorkspaceArena&) = delete;
    WorkspaceArena& operator=(const WorkspaceArena&) = delete;
    ~WorkspaceArena() {
        if (block_ != nullptr) FreeAligned(block_);
    }

    static const std::shared_ptr<WorkspaceArena>& OfThisThread() {
        thread_local const std::shared_ptr<WorkspaceArena> arena = std::make_shared<WorkspaceArena>();
        return arena;
    }

    // Null when the arena cannot hold the block now; the caller takes it from the heap then.
    std::byte* Take(std::size_t bytes) {
        CollectFromElsewhere();
        wanted_ = std::max(wanted_, used_ + bytes);
        if (used_ == 0 && wanted_ > capacity_ && wanted_ <= Workspace::kRetainedBytes) {
            if (block_ != nullptr) FreeAligned(block_);
            block_ = nullptr;
            capacity_ = 0;
            const std::size_t grown = std::min(Workspace::kRetainedBytes, std::max(wanted_, capacity_ * 2));
            block_ = AllocateAligned(grown);
            capacity_ = grown;
        }
        if (used_ + bytes > capacity_) return nullptr;
        std::byte* result = block_ + used_;
        used_ += bytes;
        return result;
    }

    void Give(std::byte* data, std::size_t bytes) {
        if (std::this_thread::get_id() != owner_) {
            const std::lock_guard lock(elsewhereMutex_);
            elsewhere_.emplace_back(data, bytes);
            hasElsewhere_.store(true, std::memory_order_release);
            return;
        }
        Park(data, bytes);
        CollectFromElsewhere();
    }

private:
    // Frees the block: at once when it is the top, which lowers the top past every parked block lying
    // on it too; otherwise it is parked until then.
    void Park(std::byte* data, std::size_t bytes) {
        if (data + bytes != block_ + used_) {
            parked_.emplace_back(data, bytes);
            return;
        }
        used_ -= bytes;
        for (std::size_t i = 0; i < parked_.size();) {
            if (parked_[i].first + parked_[i].second == block_ + used_) {
                used_ -= parked_[i].second;
                parked_[i] = parked_.back();
                parked_.pop_back();
                i = 0;
            } else {
                ++i;
            }
        }
    }

    void CollectFromElsewhere() {
        if (!hasElsewhere_.load(std::memory_order_acquire)) return;
        std::vector<std::pair<std::byte*, std::size_t>> blocks;
        {
            const std::lock_guard lock(elsewhereMutex_);
            blocks.swap(elsewhere_);
            hasElsewhere_.store(false, std::memory_order_relaxed);
        }
        for (const auto& [data, bytes] : blocks) Park(data, bytes);
    }

    const std::thread::id owner_;
    std::byte* block_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t wanted_ = 0;  // what the last calls needed at once, for the next growth
    // Released below the top, waiting for the blocks above them.
    std::vector<std::pair<std::byte*, std::size_t>> parked_;
    // Released on other threads, waiting for the owner to park them.
    std::mutex elsewhereMutex_;
    std::vector<std::pair<std::byte*, std::size_t>> elsewhere_;
    std::atomic<bool> hasElsewhere_{false};
};

Workspace::Workspace(std::size_t bytes) : bytes_(Rounded(bytes)) {
    if (bytes_ == 0) return;
    if (UsesArena()) {
        const std::shared_ptr<WorkspaceArena>& arena = WorkspaceArena::OfThisThread();
        data_ = arena->Take(bytes_);
        if (data_ != nullptr) {
            arena_ = arena;
            return;
        }
    }
    data_ = AllocateAligned(bytes_);
}

Workspace::~Workspace() {
    if (data_ == nullptr) return;
    if (arena_) {
        arena_->Give(data_, bytes_);
    } else {
        FreeAligned(data_);
    }
}

bool Workspace::UsesArena() {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every block is its own heap allocation, so that a kernel reading or writing
    // past its arrays is caught rather than hidden inside the arena.
    return false;
#else
    return true;
#endif
}

Workspace::Workspace(Workspace&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(other.bytes_), arena_(std::move(other.arena_)) {}

}  // namespace tavlin::detail
