/*
 * Lets the hub tests drive the event loop by hand and gives them a fake sign-in and short timings.
 * A service gets FakeSession's hooks once; from then on a test changes the account or token, which
 * calls the change handlers, and turns the loop with WaitUntil or Pump until the service has
 * reacted. The hooks and the test share state behind one mutex. HubTest creates the application
 * object before the members of a derived fixture exist, and clears deferred deletions at the end.
 */
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_core/hubs/HubSession.h"
#include "client_core/hubs/HubTimings.h"
#include "devserver/hubs/HubServer.h"
#include "tavlin_testing/CapturedLog.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {

// Runs the event loop until the condition holds or the limit passes; whether it held.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5'000)) {
    EnsureCoreApplication();
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running an event, even with a limit of zero. A slow event handler can stretch the wait past
    // the limit.
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets the event loop run for a while (to show that something does not happen).
inline void Pump(std::chrono::milliseconds duration) {
    // A condition that stays false leaves the limit as the only way out of the loop.
    WaitUntil([] { return false; }, duration);
}

// A sign-in session under the test's control.
class FakeSession {
public:
    // The hooks capture this object, so it must outlive the service that holds them.
    HubSession Hooks() {
        HubSession session;
        session.IsSignedIn = [this] {
            std::lock_guard lock(mutex_);
            return account_.has_value() && token_.has_value();
        };
        session.AccountId = [this] {
            std::lock_guard lock(mutex_);
            return account_;
        };
        session.AccessToken = [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> token;
            {
                std::lock_guard lock(mutex_);
                // Counted before the token is looked at, so a request made while signed out counts
                // too.
                ++tokenCalls_;
                if (token_) token = QString::fromStdString(*token_);
            }
            co_return token;
        };
        session.SubscribeChanged = [this](std::function<void()> handler) -> std::function<void()> {
            std::lock_guard lock(mutex_);
            const std::size_t index = handlers_.size();
            handlers_.push_back(std::move(handler));
            return [this, index] {
                // The slot is emptied, not erased, so that the indexes held by other subscribers
                // stay right: of handlers 0, 1 and 2, removing 1 leaves 2 in its place.
                std::lock_guard inner(mutex_);
                handlers_[index] = nullptr;
            };
        };
        return session;
    }

    void SignIn(std::string account, std::string token) {
        {
            // Account and token change under one lock, so a hook never reads the new account with
            // the old token. The lock must end before RaiseChanged, which takes it again.
            std::lock_guard lock(mutex_);
            account_ = std::move(account);
            token_ = std::move(token);
        }
        RaiseChanged();
    }
    void SignOut() {
        {
            std::lock_guard lock(mutex_);
            account_.reset();
            token_.reset();
        }
        RaiseChanged();
    }
    // A refreshed token for the same account: the change event comes, the identity stays.
    void Refresh(std::string token) {
        {
            std::lock_guard lock(mutex_);
            token_ = std::move(token);
        }
        RaiseChanged();
    }
    int TokenCalls() const {
        std::lock_guard lock(mutex_);
        return tokenCalls_;
    }

private:
    void RaiseChanged() {
        std::vector<std::function<void()>> copy;
        {
            std::lock_guard lock(mutex_);
            // The handlers run from a copy with the mutex free. A handler may call the hooks or
            // unsubscribe, and both lock this non-recursive mutex, so calling it under the lock
            // would deadlock.
            copy = handlers_;
        }
        for (const auto& handler : copy) {
            if (handler) handler();
        }
    }

    mutable std::mutex mutex_;
    std::optional<std::string> account_;
    std::optional<std::string> token_;
    int tokenCalls_ = 0;
    std::vector<std::function<void()>> handlers_;
};

// The schedules in milliseconds: reconnects after 0, 20, 50, 100, then 300 ms.
inline HubTimings FastTimings() {
    using std::chrono::milliseconds;
    HubTimings timings;
    // Longer than the handshake limit of 1,000 ms below; a test that wants the connect timeout to
    // strike first has to turn that order round.
    timings.ConnectTimeout = milliseconds(1'500);
    timings.PingSilence = milliseconds(300);
    timings.PingTimeout = milliseconds(150);
    timings.RebuildAfter = milliseconds(600);
    timings.SubscribeRetryFirst = milliseconds(50);
    timings.SubscribeRetryMax = milliseconds(400);
    timings.RetryDelays = {milliseconds(0), milliseconds(20), milliseconds(50), milliseconds(100), milliseconds(300)};
    timings.Protocol.HandshakeTimeout = milliseconds(1'000);
    timings.Protocol.KeepAliveInterval = milliseconds(200);
    timings.Protocol.ServerTimeout = milliseconds(5'000);
    timings.Protocol.MaximumMessageSize = 64 * 1024;
    return timings;
}

// Deletions that connections deferred to the event loop happen before the test ends.
inline void FlushDeferredDeletes() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Without a running exec loop, processEvents leaves deferred deletions queued, so they are
        // sent by name. Several rounds catch objects whose deletion posts another one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class HubTest : public ::testing::Test {
protected:
    HubTest() { EnsureCoreApplication(); }
    void TearDown() override { FlushDeferredDeletes(); }
};

}  // namespace tavlin::testing
