#pragma once

#include <functional>

namespace tavlin {

// What the connection monitor needs of the user hub: whether it is connected, and a call whenever
// its connection changes (from the hub's thread).
class IUserHubConnection {
public:
    using Handler = std::function<void()>;

    virtual ~IUserHubConnection() = default;
    virtual bool IsConnected() const = 0;
    // Returns a handle for RemoveConnectionChangedHandler.
    virtual int AddConnectionChangedHandler(Handler handler) = 0;
    virtual void RemoveConnectionChangedHandler(int handle) = 0;
};

}  // namespace tavlin
