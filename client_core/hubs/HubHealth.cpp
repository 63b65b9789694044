/*
 * Keeps two moments under one mutex, the start of the running down period and the last sign of
 * life, and turns them and a connection state into a verdict. The clock is passed in by the
 * caller, so both limits are measured on the caller's time. The ping itself is a static coroutine
 * that touches neither the lock nor the moments; its caller reports the outcome through
 * MarkMessage.
 */
#include "client_core/hubs/HubHealth.h"

#include <fmt/format.h>

#include "client_core/hubs/protocol/HubConnection.h"
#include "client_core/hubs/protocol/HubErrors.h"

namespace tavlin {

HubHealth::HubHealth(DateTime now, std::chrono::milliseconds pingSilence, std::chrono::milliseconds rebuildAfter)
    : lastMessage_(now), pingSilence_(ToTimeSpan(pingSilence)), rebuildAfter_(ToTimeSpan(rebuildAfter)) {}

void HubHealth::MarkConnected(DateTime now) {
    std::lock_guard lock(mutex_);
    down_ = false;
    downSince_ = DateTime();
    lastMessage_ = now;
}

void HubHealth::MarkDown(DateTime now) {
    std::lock_guard lock(mutex_);
    if (down_) return;
    down_ = true;
    downSince_ = now;
}

void HubHealth::MarkMessage(DateTime now) {
    std::lock_guard lock(mutex_);
    lastMessage_ = now;
}

TimeSpan HubHealth::DownFor(DateTime now) const {
    std::lock_guard lock(mutex_);
    return down_ ? now - downSince_ : TimeSpan::Zero();
}

DateTime HubHealth::LastMessage() const {
    std::lock_guard lock(mutex_);
    return lastMessage_;
}

HubVerdict HubHealth::Judge(std::optional<HubConnectionState> state, DateTime now) const {
    std::lock_guard lock(mutex_);
    if (!state || *state == HubConnectionState::Disconnected) return HubVerdict::Connect;
    if (*state == HubConnectionState::Connected) {
        // The limit itself already counts: with the default 90 s, a silence of 89.9 s gives
        // Nothing and one of exactly 90 s gives Ping.
        return now - lastMessage_ >= pingSilence_ ? HubVerdict::Ping : HubVerdict::Nothing;
    }
    return down_ && now - downSince_ >= rebuildAfter_ ? HubVerdict::Rebuild : HubVerdict::Nothing;
}

QCoro::Task<bool> HubHealth::AnswersAsync(std::shared_ptr<HubConnection> connection, HubStopToken token,
                                          std::chrono::milliseconds limit) {
    HubStopSource deadline = HubStopSource::LinkedTo(token);
    deadline.StopAfter(limit);
    try {
        auto ping = connection->InvokeWithStopAsync(deadline.Token(), "Ping");
        co_await ping;
        co_return true;
    } catch (const HubError&) {
        co_return true;  // an error is an answer too
    } catch (const std::exception&) {
        // The linked deadline stops for the caller and for the time limit alike, so the caller's
        // own token is asked which it was.
        if (token.IsStopped()) throw HubCanceledError("The health check was stopped.");
        co_return false;
    }
}

std::string HubHealth::FormatDownTime(TimeSpan span) {
    return fmt::format("{}:{:02}:{:02}", span.Hours(), span.Minutes(), span.Seconds());
}

}  // namespace tavlin
