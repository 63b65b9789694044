/*
 * Supplies fakes for what the connection and live-data monitors depend on, and two helpers that
 * spin the Qt event loop while a monitor works. Tests steer the fakes through public fields and
 * small setters, raise the signals that wake a monitor, and read the counters after waiting. Apart
 * from one atomic flag the state is unsynchronised, which holds as long as the monitors run on the
 * thread whose event loop the helpers spin.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QTest>
#include <atomic>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "client_core/http/HttpErrors.h"
#include "client_core/hubs/ILiveChannel.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/monitors/IConnectionMonitor.h"
#include "client_core/monitors/IConnectionProbes.h"
#include "client_core/monitors/INetworkChanges.h"

namespace tavlin::testing {

// Probes that answer from a script, one entry per check; the last entry stands once the script runs out.
class ScriptedProbes : public IConnectionProbes {
public:
    struct Answer {
        bool Server = false;
        bool Internet = false;
        bool Throw = false;  // the server probe raises instead of answering
    };

    // Replaces whatever is left of an earlier script; the current answer stays until the next
    // server check.
    void Script(std::deque<Answer> answers) { answers_ = std::move(answers); }

    QCoro::Task<bool> ServerReachableAsync(std::stop_token cancel) override {
        // Thrown before the counter moves, so a cancelled check is not counted. As this is a
        // coroutine, the exception is kept in the task and surfaces when it is awaited.
        if (cancel.stop_requested()) throw OperationCanceledError();
        ++ServerCalls;
        // Only the server probe advances the script. The internet probe reads the same entry, so
        // the server has to be asked first in each check.
        current_ = Next();
        if (current_.Throw) throw std::runtime_error("probe broke");
        co_return current_.Server;
    }
    QCoro::Task<bool> InternetReachableAsync(std::stop_token cancel) override {
        if (cancel.stop_requested()) throw OperationCanceledError();
        ++InternetCalls;
        co_return current_.Internet;
    }

    int ServerCalls = 0;
    int InternetCalls = 0;

private:
    Answer Next() {
        // Without a script the current answer repeats, which at first is false for both probes.
        if (answers_.empty()) return current_;
        Answer next = answers_.front();
        // The last entry is never removed: a script of A, B answers A, B, B and so on.
        if (answers_.size() > 1) answers_.pop_front();
        return next;
    }

    std::deque<Answer> answers_;
    Answer current_;
};

// Reduced to its Connected flag. Setting the flag announces nothing; a test raises
// ConnectionChanged itself when the monitor should notice.
class FakeUserHub : public IUserHubService {
public:
    bool IsConnected() const override { return Connected; }
    bool IsWanted() const override { return true; }
    TimeSpan DownFor() const override { return TimeSpan(); }
    QCoro::Task<> CheckHealthAsync(std::stop_token) override { co_return; }
    void Start() override {}
    QCoro::Task<> DisposeAsync() override { co_return; }

    std::atomic<bool> Connected = false;
};

class FakeNetworkChanges : public INetworkChanges {
public:
    void RaiseAvailability() { emit AvailabilityChanged(); }
    void RaiseAddress() { emit AddressChanged(); }
};

// A hub channel whose state the test sets; counts its health passes.
class FakeChannel : public ILiveChannel {
public:
    bool IsWanted() const override { return Wanted; }
    TimeSpan DownFor() const override { return Down; }
    QCoro::Task<> CheckHealthAsync(std::stop_token) override {
        // Counted before a failure is thrown, so a failing channel still shows that it was asked.
        ++Passes;
        if (!Failure.empty()) throw std::runtime_error(Failure);
        co_return;
    }

    bool Wanted = false;
    TimeSpan Down;
    std::string Failure;
    int Passes = 0;
};

// A second class, so that log lines show whose pass failed.
class CandleHubService : public FakeChannel {};

class FakeConnectionMonitor : public IConnectionMonitor {
public:
    ConnectionState State() const override { return state_; }
    QString ServerAddress() const override { return QStringLiteral("127.0.0.1"); }
    bool IsLocalServer() const override { return true; }
    void Start() override {}
    void CheckNow() override {}
    void Dispose() override {}

    // Emits Changed on each call, even for an unchanged state, where the real monitor stays
    // silent.
    void Set(ConnectionState state) {
        state_ = state;
        emit Changed();
    }

private:
    ConnectionState state_ = ConnectionState::Unknown;
};

// Lets a disposed monitor's loop see its stop and end before the test's objects go away.
inline void LetLoopsEnd() { QTest::qWait(20); }

inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // Returns as soon as the condition holds, so the full limit is spent only on a failure. The
    // condition is evaluated repeatedly and should have no side effects.
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

}  // namespace tavlin::testing
