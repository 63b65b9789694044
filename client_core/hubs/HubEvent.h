#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tavlin {

// A plain event: handlers added and removed from any thread, raised outside the lock on the raiser's thread.
template <class... Args>
class HubEvent {
public:
    using Handler = std::function<void(const Args&...)>;

    int Subscribe(Handler handler) {
        std::lock_guard lock(mutex_);
        const int id = nextId_++;
        handlers_.emplace(id, std::move(handler));
        return id;
    }
    void Unsubscribe(int id) {
        std::lock_guard lock(mutex_);
        handlers_.erase(id);
    }
    void Raise(const Args&... args) const {
        std::vector<Handler> copy;
        {
            std::lock_guard lock(mutex_);
            copy.reserve(handlers_.size());
            for (const auto& [id, handler] : handlers_) copy.push_back(handler);
        }
        for (const auto& handler : copy) handler(args...);
    }

private:
    mutable std::mutex mutex_;
    int nextId_ = 1;
    std::map<int, Handler> handlers_;
};

}  // namespace tavlin
