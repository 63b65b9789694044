/*
 * Keeps a bounded queue of recent requests and a running total of their stored body bytes. Add
 * cuts the body before it takes the lock, then appends and evicts under it, so the queue and the
 * total change together; readers get copies.
 */
#include "devserver/http/RequestLog.h"

#include <algorithm>

namespace tavlin::devserver {

void RequestLog::Add(const RecordedRequest& request) {
    if (capacity_ == 0) return;
    RecordedRequest kept = request;
    kept.BodySize = request.Body.size();
    if (kept.Body.size() > bodyLimit_) {
        // A copy of its own: a cut view would keep the whole body alive.
        kept.Body = QByteArray(request.Body.constData(), std::max<qsizetype>(0, bodyLimit_));
    }
    std::lock_guard lock(mutex_);
    bodyBytes_ += kept.Body.size();
    entries_.push_back(std::move(kept));
    // With a capacity of 2, a third request pushes out the first, whose bytes leave the total
    // before the entry goes.
    while (entries_.size() > capacity_) {
        bodyBytes_ -= entries_.front().Body.size();
        entries_.pop_front();
    }
}

std::vector<RecordedRequest> RequestLog::Entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    bodyBytes_ = 0;
}

qsizetype RequestLog::BodyBytes() const {
    std::lock_guard lock(mutex_);
    return bodyBytes_;
}

}  // namespace tavlin::devserver
