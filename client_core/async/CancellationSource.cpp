/*
 * Feeds one std::stop_source from three sides: direct calls, a scheduler timer and callbacks on
 * linked tokens. Timer and links capture copies of the stop_source, not this object, so moving the
 * object leaves them working; Detach ends both when it is destroyed or assigned over.
 */
#include "client_core/async/CancellationSource.h"

#include <utility>

namespace tavlin {

CancellationSource::CancellationSource(std::chrono::milliseconds timeout) { CancelAfter(timeout); }

CancellationSource CancellationSource::CreateLinked(const std::vector<std::stop_token>& tokens) {
    CancellationSource linked;
    for (const auto& token : tokens) {
        // Such a token can never stop, so a link to it would do nothing.
        if (!token.stop_possible()) {
            continue;
        }
        // A copy of the stop_source shares its state, so the link stays valid if `linked` moves.
        linked.links_.push_back(std::make_unique<CancellationCallback>(
            token, [source = linked.source_]() mutable { source.request_stop(); }));
    }
    return linked;
}

// The timer id is zeroed in the source object, otherwise its destructor would cancel the time-out
// that now belongs here.
CancellationSource::CancellationSource(CancellationSource&& other) noexcept
    : source_(std::move(other.source_)), timer_(std::exchange(other.timer_, 0)), links_(std::move(other.links_)) {}

CancellationSource& CancellationSource::operator=(CancellationSource&& other) noexcept {
    if (this != &other) {
        // Ends this object's own time-out and links first; once timer_ is overwritten the old
        // timer could no longer be canceled.
        Detach();
        source_ = std::move(other.source_);
        timer_ = std::exchange(other.timer_, 0);
        links_ = std::move(other.links_);
    }
    return *this;
}

CancellationSource::~CancellationSource() { Detach(); }

void CancellationSource::Detach() {
    links_.clear();
    if (timer_ != 0) {
        DeadlineScheduler::Instance().Cancel(std::exchange(timer_, 0));
    }
}

void CancellationSource::CancelAfter(std::chrono::milliseconds timeout) {
    // Only one time-out runs at a time: calling with 5000 ms and then 1000 ms leaves just the
    // second.
    if (timer_ != 0) {
        DeadlineScheduler::Instance().Cancel(std::exchange(timer_, 0));
    }
    if (timeout <= std::chrono::milliseconds::zero()) {
        Cancel();
        return;
    }
    if (source_.stop_requested()) {
        return;
    }
    // The id stays set after the timer has fired, so a later Cancel may be given the id of a
    // finished timer.
    timer_ =
        DeadlineScheduler::Instance().ScheduleAfter(timeout, [source = source_]() mutable { source.request_stop(); });
}

}  // namespace tavlin
