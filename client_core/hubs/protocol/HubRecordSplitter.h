#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavlin {

// Cuts the incoming text into records at the U+001E record separator, keeping an unterminated tail for
// the next frame. A record, or a tail, longer than the limit is refused instead of buffered.
class HubRecordSplitter {
public:
    static constexpr char Separator = '\x1e';

    explicit HubRecordSplitter(std::size_t maximumRecordSize) : maximum_(maximumRecordSize) {}

    // Calls onRecord(std::string_view) for each complete record in order; false when the limit was
    // passed (the buffered tail is dropped then and the caller should close the transport).
    template <class OnRecord>
    bool Feed(std::string_view chunk, OnRecord&& onRecord) {
        std::size_t start = 0;
        if (!tail_.empty()) {
            const auto end = chunk.find(Separator);
            if (end == std::string_view::npos) {
                if (tail_.size() + chunk.size() > maximum_) return Overflow();
                tail_.append(chunk);
                return true;
            }
            if (tail_.size() + end > maximum_) return Overflow();
            tail_.append(chunk.substr(0, end));
            const std::string record = std::move(tail_);
            tail_.clear();
            onRecord(std::string_view(record));
            start = end + 1;
        }
        while (start < chunk.size()) {
            const auto end = chunk.find(Separator, start);
            if (end == std::string_view::npos) {
                if (chunk.size() - start > maximum_) return Overflow();
                tail_.assign(chunk.substr(start));
                return true;
            }
            if (end - start > maximum_) return Overflow();
            onRecord(chunk.substr(start, end - start));
            start = end + 1;
        }
        return true;
    }

    bool HasTail() const { return !tail_.empty(); }
    void Reset() { tail_.clear(); }

private:
    bool Overflow() {
        tail_.clear();
        return false;
    }

    std::size_t maximum_;
    std::string tail_;
};

}  // namespace tavlin
