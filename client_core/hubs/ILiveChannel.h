#pragma once

#include <stop_token>

#include <qcoro/qcorotask.h>

#include "core/time/TimeSpan.h"

namespace tavlin {

// How the live-data monitor watches a hub client.
class ILiveChannel {
public:
    virtual ~ILiveChannel() = default;
    // Whether the channel should be connected now.
    virtual bool IsWanted() const = 0;
    // How long it has been down; zero when it is up or not wanted.
    virtual TimeSpan DownFor() const = 0;
    // One health pass: connect, ping or rebuild as needed. It may fail; the caller logs the failure.
    virtual QCoro::Task<> CheckHealthAsync(std::stop_token token) = 0;
};

}  // namespace tavlin
