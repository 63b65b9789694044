#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace tavlin {

// Values of a paint, one per visible slot, that depend on the candles and the vertical mapping but on
// nothing horizontal (the device rows of a candle's wick and body, the top of its volume bar): a paint at
// another width under the same `Geometry` over the same slots takes them as they are. A slot's row is
// worked out anew once its candle changed.
template <class Geometry, class Row>
class KeptSlotRows {
public:
    // Starts a paint of the slots [first, end) under `geometry`; rows kept under another geometry or for
    // other slots are forgotten.
    void Begin(const Geometry& geometry, int first, int end) {
        const auto count = static_cast<std::size_t>(std::max(0, end - first));
        if (geometry_ && *geometry_ == geometry && first_ == first && rows_.size() == count) return;
        geometry_ = geometry;
        first_ = first;
        rows_.assign(count, Entry{});
    }

    // The kept row of slot `i`; null where it is to be worked out (and kept with Keep).
    const Row* Find(int i) const {
        const Entry* entry = At(i);
        return entry != nullptr && entry->Known ? &entry->Value : nullptr;
    }

    void Keep(int i, const Row& row) {
        if (Entry* entry = At(i)) *entry = {row, true};
    }

    // The candles of the slots from `from` on changed.
    void Changed(int from) {
        const auto start = static_cast<std::size_t>(std::clamp(from - first_, 0, static_cast<int>(rows_.size())));
        for (auto it = rows_.begin() + static_cast<std::ptrdiff_t>(start); it != rows_.end(); ++it) it->Known = false;
    }

private:
    struct Entry {
        Row Value{};
        bool Known = false;
    };
    bool Holds(int i) const { return i - first_ >= 0 && i - first_ < static_cast<int>(rows_.size()); }
    Entry* At(int i) { return Holds(i) ? &rows_[static_cast<std::size_t>(i - first_)] : nullptr; }
    const Entry* At(int i) const { return Holds(i) ? &rows_[static_cast<std::size_t>(i - first_)] : nullptr; }

    std::optional<Geometry> geometry_;
    int first_ = 0;
    std::vector<Entry> rows_;
};

}  // namespace tavlin
