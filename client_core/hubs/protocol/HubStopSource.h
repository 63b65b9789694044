#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace tavlin {

// The waiting side of a stop request. A default-made token never stops.
class HubStopToken {
public:
    HubStopToken() = default;

    bool IsStopped() const;
    bool CanStop() const { return static_cast<bool>(state_); }
    // Calls the action once when the stop comes (at once when it already came); the id undoes it.
    int OnStop(std::function<void()> action) const;
    void Remove(int id) const;

private:
    friend class HubStopSource;
    struct State;
    explicit HubStopToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Asks operations to give up: at once, after a time (on the calling thread's event loop), or when a
// parent token stops. Meant for the one thread that runs the hub connection.
class HubStopSource {
public:
    HubStopSource();
    ~HubStopSource();
    HubStopSource(HubStopSource&&) noexcept;
    HubStopSource& operator=(HubStopSource&&) noexcept;

    // A source that also stops when the parent does.
    static HubStopSource LinkedTo(const HubStopToken& parent);

    HubStopToken Token() const { return HubStopToken(state_); }
    bool IsStopped() const;
    void Stop() const;
    void StopAfter(std::chrono::milliseconds delay);

private:
    std::shared_ptr<HubStopToken::State> state_;
    std::unique_ptr<QTimer> timer_;
    HubStopToken parent_;
    int parentLink_ = 0;
};

// RAII hook on a token: the action runs only while the guard lives.
class HubStopHook {
public:
    HubStopHook(HubStopToken token, std::function<void()> action)
        : token_(std::move(token)), id_(token_.OnStop(std::move(action))) {}
    ~HubStopHook() { token_.Remove(id_); }
    HubStopHook(const HubStopHook&) = delete;
    HubStopHook& operator=(const HubStopHook&) = delete;

private:
    HubStopToken token_;
    int id_;
};

}  // namespace tavlin
