#pragma once

#include <QCoro/QCoroTask>
#include <stop_token>

#include "core/time/TimeSpan.h"

namespace tavlin {

// A live hub connection as the live-data monitor watches it.
class IHealthChannel {
public:
    virtual ~IHealthChannel() = default;
    // The channel should be connected now (signed in, with something to stream).
    virtual bool IsWanted() const = 0;
    // How long it has been down; zero while up or not wanted.
    virtual TimeSpan DownFor() const = 0;
    // One health pass: connect, ping or rebuild as needed. May fail; the caller logs it.
    virtual QCoro::Task<> CheckHealthAsync(std::stop_token cancel) = 0;
};

}  // namespace tavlin
