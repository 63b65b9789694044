#pragma once

#include <QCoro/QCoroTask>
#include <stop_token>

namespace tavlin {

// The two reachability checks behind the connection monitor. Each answers false for any failure and
// raises OperationCanceledError only when its token was stopped.
class IConnectionProbes {
public:
    virtual ~IConnectionProbes() = default;
    // The server answers a plain request with a success status.
    virtual QCoro::Task<bool> ServerReachableAsync(std::stop_token cancel) = 0;
    // A TCP connection to a well-known public address succeeds.
    virtual QCoro::Task<bool> InternetReachableAsync(std::stop_token cancel) = 0;
};

}  // namespace tavlin
