#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "client_core/hubs/protocol/HubConnectionState.h"
#include "client_core/hubs/protocol/HubStopSource.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {

class HubConnection;

// What a health pass should do with a connection.
enum class HubVerdict { Nothing, Connect, Ping, Rebuild };

// When a hub connection went down and when it last showed life; safe from any thread.
class HubHealth {
public:
    explicit HubHealth(DateTime now, std::chrono::milliseconds pingSilence = std::chrono::milliseconds(90'000),
                       std::chrono::milliseconds rebuildAfter = std::chrono::milliseconds(120'000));

    void MarkConnected(DateTime now);
    // Starts a down period unless one runs; a running period keeps its start.
    void MarkDown(DateTime now);
    void MarkMessage(DateTime now);
    TimeSpan DownFor(DateTime now) const;
    DateTime LastMessage() const;

    // No connection or Disconnected: connect. Connected and silent for the ping silence: ping.
    // Connecting or Reconnecting and down for the rebuild time: rebuild.
    HubVerdict Judge(std::optional<HubConnectionState> state, DateTime now) const;

    // Sends "Ping" and waits up to the time limit: true when the server answered, even with a hub error.
    // A failure is false, unless the caller's token stopped, which raises HubCanceledError.
    static QCoro::Task<bool> AnswersAsync(std::shared_ptr<HubConnection> connection, HubStopToken token,
                                          std::chrono::milliseconds limit = std::chrono::milliseconds(10'000));

    // hours:mm:ss without days, as in "reconnecting for 0:02:05".
    static std::string FormatDownTime(TimeSpan span);

private:
    mutable std::mutex mutex_;
    bool down_ = false;
    DateTime downSince_;
    DateTime lastMessage_;
    TimeSpan pingSilence_;
    TimeSpan rebuildAfter_;
};

// A std::chrono duration as a TimeSpan.
inline TimeSpan ToTimeSpan(std::chrono::milliseconds duration) {
    return TimeSpan(duration.count() * TimeSpan::TicksPerMillisecond);
}

}  // namespace tavlin
