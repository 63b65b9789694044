#include "client_core/async/CancellationSource.h"

#include <utility>

#include "client_core/async/CancellationState.h"
#include "client_core/async/DeadlineScheduler.h"

namespace tavlin {

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

CancellationSource::CancellationSource(std::chrono::milliseconds timeout) : CancellationSource() {
    CancelAfter(timeout);
}

CancellationSource CancellationSource::CreateLinked(const std::vector<CancellationToken>& tokens) {
    CancellationSource source;
    std::weak_ptr<detail::CancellationState> weak = source.state_;
    for (const auto& token : tokens) {
        source.links_.push_back(token.Register([weak] {
            if (auto state = weak.lock()) {
                state->Cancel();
            }
        }));
    }
    return source;
}

CancellationSource& CancellationSource::operator=(CancellationSource&& other) noexcept {
    if (this != &other) {
        Detach();
        state_ = std::move(other.state_);
        links_ = std::move(other.links_);
    }
    return *this;
}

CancellationSource::~CancellationSource() { Detach(); }

void CancellationSource::Detach() {
    links_.clear();
    if (state_ == nullptr) {
        return;
    }
    DeadlineScheduler::Id pendingTimer = 0;
    {
        std::lock_guard lock(state_->mutex);
        pendingTimer = std::exchange(state_->timer, 0);
    }
    if (pendingTimer != 0) {
        DeadlineScheduler::Instance().Cancel(pendingTimer);
    }
}

CancellationToken CancellationSource::Token() const { return CancellationToken(state_); }

bool CancellationSource::IsCancellationRequested() const { return state_ != nullptr && state_->canceled.load(); }

void CancellationSource::Cancel() {
    if (state_ != nullptr) {
        state_->Cancel();
    }
}

void CancellationSource::CancelAfter(std::chrono::milliseconds timeout) {
    if (state_ == nullptr) {
        return;
    }
    if (timeout <= std::chrono::milliseconds::zero()) {
        Cancel();
        return;
    }
    std::weak_ptr<detail::CancellationState> weak = state_;
    const auto id = DeadlineScheduler::Instance().ScheduleAfter(timeout, [weak] {
        if (auto state = weak.lock()) {
            state->Cancel();
        }
    });
    DeadlineScheduler::Id previous = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->canceled.load()) {
            previous = id;
        } else {
            previous = std::exchange(state_->timer, id);
        }
    }
    if (previous != 0) {
        DeadlineScheduler::Instance().Cancel(previous);
    }
}

}  // namespace tavlin
