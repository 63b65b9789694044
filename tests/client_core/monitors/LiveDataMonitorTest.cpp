/*
 * Checks two duties of the live-data monitor: running health passes over the candle, ticker and
 * user channels while connected, and reporting a lasting outage of a wanted stream as
 * reconnecting. The channels, the connection and the network are fakes that a test sets directly,
 * and hour-long pauses leave the start, a turn to Connected and a network change as the triggers
 * of a pass. By the time the user channel has had its pass the other two have had theirs, so tests
 * wait for its count and then read the rest.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <memory>

#include "MonitorFakes.h"
#include "client_core/monitors/LiveDataMonitor.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

class LiveDataMonitorTest : public ::testing::Test {
protected:
    std::unique_ptr<LiveDataMonitor> Make() {
        LiveDataMonitor::Timings timings;
        timings.Interval = 1h;  // passes only at start and when woken
        timings.AfterFailure = 1h;
        auto monitor = std::make_unique<LiveDataMonitor>(candles, tickers, user, connection, logger, &network, timings);
        spy = std::make_unique<QSignalSpy>(monitor.get(), &ILiveDataMonitor::Changed);
        return monitor;
    }
    // Wakes the monitor for one more pass and waits until the ticker channel saw it (or, while not
    // Connected, until the loop had time to run it).
    void Pass(LiveDataMonitor&) {
        const int before = tickers.Passes;
        // The address event serves as a plain wake; it changes nothing the reconnecting flag is
        // judged by.
        network.RaiseAddress();
        if (connection.State() == ConnectionState::Connected) {
            ASSERT_TRUE(Eventually([&] { return tickers.Passes == before + 1; }));
        }
        LetLoopsEnd();
    }
    void TearDown() override { LetLoopsEnd(); }

    CandleHubService candles;
    FakeChannel tickers;
    FakeChannel user;
    FakeConnectionMonitor connection;
    FakeNetworkChanges network;
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    Logger logger{log, "LiveDataMonitor"};
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(LiveDataMonitorTest, HealthPassesRunOnlyWhileConnected) {
    auto monitor = Make();
    monitor->Start();
    LetLoopsEnd();
    // The connection is still Unknown here, which counts as not connected.
    EXPECT_EQ(candles.Passes + tickers.Passes + user.Passes, 0);

    connection.Set(ConnectionState::Connected);  // turning Connected wakes a pass at once
    ASSERT_TRUE(Eventually([&] { return user.Passes == 1; }));
    EXPECT_EQ(candles.Passes, 1);
    EXPECT_EQ(tickers.Passes, 1);

    connection.Set(ConnectionState::ServerUnreachable);  // does not wake
    LetLoopsEnd();
    EXPECT_EQ(user.Passes, 1);
}

TEST_F(LiveDataMonitorTest, ReconnectingIsAWantedStreamHubDownForTenSeconds) {
    connection.Set(ConnectionState::Offline);  // the flag is judged even without health passes
    auto monitor = Make();
    monitor->Start();
    LetLoopsEnd();
    EXPECT_FALSE(monitor->IsReconnecting());

    struct Step {
        // One row holds the state of the hubs before a pass and the flag expected after it; the
        // downtimes are in seconds.
        bool candlesWanted;
        double candlesDown;
        bool tickersWanted;
        double tickersDown;
        double userDown;
        bool reconnecting;
    };
    // The limit is inclusive: 9 seconds down is too short, 10 is enough. One wanted stream over
    // the limit suffices, as in the last row, where the tickers alone raise the flag.
    const Step steps[] = {
        {false, 100, false, 0, 0, false},                                 // not wanted: never reconnecting
        {true, 9, false, 0, 100, false},                                  // the user hub does not take part
        {true, 10, false, 0, 0, true},    {true, 11, true, 30, 0, true},  // still reconnecting: nothing new to report
        {true, 0, true, 0, 0, false},     {false, 0, true, 10, 0, true},
    };
    int changes = 0;
    bool flag = false;
    for (const auto& s : steps) {
        candles.Wanted = s.candlesWanted;
        candles.Down = TimeSpan::FromSeconds(s.candlesDown);
        tickers.Wanted = s.tickersWanted;
        tickers.Down = TimeSpan::FromSeconds(s.tickersDown);
        // Wanted in each step, so the row with 100 seconds of user downtime shows that this hub is
        // ignored and not merely unwanted.
        user.Wanted = true;
        user.Down = TimeSpan::FromSeconds(s.userDown);
        Pass(*monitor);
        // Signals follow the flips of the flag, not the passes: false, false, true, true, false,
        // true gives counts of 0, 0, 1, 1, 2, 3.
        if (s.reconnecting != flag) ++changes;
        flag = s.reconnecting;
        EXPECT_EQ(monitor->IsReconnecting(), s.reconnecting) << s.candlesDown << " / " << s.tickersDown;
        EXPECT_EQ(spy->count(), changes);
    }
    EXPECT_EQ(log->Count(LogLevel::Information, "Live data: reconnecting"), 2u);
    EXPECT_EQ(log->Count(LogLevel::Information, "Live data: back"), 1u);
    EXPECT_EQ(candles.Passes + tickers.Passes + user.Passes, 0);
}

TEST_F(LiveDataMonitorTest, AFailingChannelIsLoggedAndTheOthersAreStillChecked) {
    connection.Set(ConnectionState::Connected);
    // The fake counts its pass and then throws, so the error must be caught per channel for the
    // tickers and the user to be reached.
    candles.Failure = "hub gone";
    auto monitor = Make();
    monitor->Start();
    ASSERT_TRUE(Eventually([&] { return user.Passes == 1; }));
    EXPECT_EQ(tickers.Passes, 1);
    // The failure is logged under the channel's class name, and the general warning for a whole
    // failed check must stay absent.
    EXPECT_EQ(log->Count(LogLevel::Warning, "CandleHubService: health check failed (hub gone)"), 1u);
    EXPECT_EQ(log->Count(LogLevel::Warning, "Live data check failed"), 0u);

    monitor->Dispose();
    network.RaiseAddress();
    // Set emits Changed although the state was Connected already, so both ways of waking are tried
    // after disposal.
    connection.Set(ConnectionState::Connected);
    LetLoopsEnd();
    EXPECT_EQ(user.Passes, 1);
}

}  // namespace
}  // namespace tavlin::testing
