/*
 * Carries a stop request from a source to the tokens and actions that wait on it. Source and
 * tokens share one State; its mutex guards the flag and the action map, and the flag never goes
 * back. Timers and parent links reach the State through weak pointers, so neither keeps it alive.
 */
#include "client_core/hubs/protocol/HubStopSource.h"

#include <QTimer>
#include <mutex>
#include <vector>

namespace tavlin {

struct HubStopToken::State {
    std::mutex mutex;
    bool stopped = false;
    // Starts at 1 because 0 means "nothing registered" to OnStop and Remove.
    int nextId = 1;
    std::map<int, std::function<void()>> actions;

    void Stop() {
        std::map<int, std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            if (stopped) return;
            stopped = true;
            // Taken out under the lock but run after it is released, so an action may call OnStop,
            // Remove or IsStopped without deadlock.
            run.swap(actions);
        }
        for (auto& [id, action] : run) action();
    }
};

bool HubStopToken::IsStopped() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->stopped;
}

int HubStopToken::OnStop(std::function<void()> action) const {
    if (!state_) return 0;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->stopped) {
            const int id = state_->nextId++;
            state_->actions.emplace(id, std::move(action));
            return id;
        }
    }
    // Already stopped: the action runs inside this call, before the caller has an id.
    action();
    return 0;
}

void HubStopToken::Remove(int id) const {
    if (!state_ || id == 0) return;
    std::lock_guard lock(state_->mutex);
    state_->actions.erase(id);
}

HubStopSource::HubStopSource() : state_(std::make_shared<HubStopToken::State>()) {}

HubStopSource::~HubStopSource() { parent_.Remove(parentLink_); }

// The moved-from source keeps its link number, but its parent token is now empty, so its
// destructor removes nothing.
HubStopSource::HubStopSource(HubStopSource&&) noexcept = default;
HubStopSource& HubStopSource::operator=(HubStopSource&& other) noexcept {
    if (this != &other) {
        // Must come before parent_ is overwritten, or the old parent would keep this link's
        // action.
        parent_.Remove(parentLink_);
        state_ = std::move(other.state_);
        timer_ = std::move(other.timer_);
        parent_ = std::move(other.parent_);
        parentLink_ = std::exchange(other.parentLink_, 0);
    }
    return *this;
}

HubStopSource HubStopSource::LinkedTo(const HubStopToken& parent) {
    HubStopSource source;
    std::weak_ptr<HubStopToken::State> weak = source.state_;
    source.parent_ = parent;
    source.parentLink_ = parent.OnStop([weak] {
        if (auto state = weak.lock()) state->Stop();
    });
    return source;
}

bool HubStopSource::IsStopped() const { return Token().IsStopped(); }

void HubStopSource::Stop() const { state_->Stop(); }

void HubStopSource::StopAfter(std::chrono::milliseconds delay) {
    // Later calls reuse the timer, and start() restarts the countdown: the newest delay replaces
    // the earlier one.
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        std::weak_ptr<HubStopToken::State> weak = state_;
        QObject::connect(timer_.get(), &QTimer::timeout, [weak] {
            if (auto state = weak.lock()) state->Stop();
        });
    }
    timer_->start(delay);
}

}  // namespace tavlin
