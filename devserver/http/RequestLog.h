#pragma once

#include <QByteArray>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "devserver/http/RecordedRequest.h"

namespace tavlin::devserver {

// The most recent requests a server received, oldest first: at most Capacity of them, each body cut at
// BodyLimit bytes (RecordedRequest::BodySize keeps the length it had). A capacity of zero keeps none.
// Safe to use from any thread.
class RequestLog {
public:
    RequestLog(std::size_t capacity, qsizetype bodyLimit) : capacity_(capacity), bodyLimit_(bodyLimit) {}

    void Add(const RecordedRequest& request);
    std::vector<RecordedRequest> Entries() const;
    void Clear();

    std::size_t Capacity() const { return capacity_; }
    qsizetype BodyLimit() const { return bodyLimit_; }
    // The bytes of the bodies it holds now.
    qsizetype BodyBytes() const;

private:
    const std::size_t capacity_;
    const qsizetype bodyLimit_;
    mutable std::mutex mutex_;
    std::deque<RecordedRequest> entries_;
    qsizetype bodyBytes_ = 0;
};

}  // namespace tavlin::devserver
