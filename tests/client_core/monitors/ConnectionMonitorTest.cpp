/*
 * Drives the connection monitor through scripted probes, a fake user hub and fake network events,
 * and checks the states it reports, the signals it raises and the lines it logs. The fixture owns
 * the fakes and by default builds the monitor with hour-long pauses, so a test decides when a
 * check runs by starting the monitor or waking it. Results arrive while the event loop spins,
 * hence the tests wait for an effect before they read counters. A table test at the end covers the
 * static address helpers, which need no running monitor.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <memory>

#include "MonitorFakes.h"
#include "client_core/monitors/ConnectionMonitor.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;
using Answer = ScriptedProbes::Answer;

class ConnectionMonitorTest : public ::testing::Test {
protected:
    // Long pauses by default, so that checks happen only at start and when woken.
    std::unique_ptr<ConnectionMonitor> Make(ConnectionMonitor::Timings timings = {1h, 1h, 1h}) {
        auto monitor = std::make_unique<ConnectionMonitor>(probes, hub, TavlinApiSettings{"http://127.0.0.1:5000"},
                                                           logger, &network, timings);
        // Attached before the caller can start the monitor, so that the very first change is
        // counted too.
        spy = std::make_unique<QSignalSpy>(monitor.get(), &IConnectionMonitor::Changed);
        return monitor;
    }
    // The monitor is a local of the test body and already destroyed here; the wait gives its loop
    // time to end while the fakes handed to it still exist.
    void TearDown() override { LetLoopsEnd(); }

    ScriptedProbes probes;
    FakeUserHub hub;
    FakeNetworkChanges network;
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    Logger logger{log, "ConnectionMonitor"};
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(ConnectionMonitorTest, WalksThroughTheStatesAndBack) {
    // One entry per check, as {server, internet}. The false in the last entry has no effect,
    // because the internet is not asked about once the server has answered.
    probes.Script({Answer{true, true}, Answer{false, true}, Answer{false, false}, Answer{true, false}});
    auto monitor = Make();
    EXPECT_EQ(monitor->State(), ConnectionState::Unknown);
    monitor->Start();

    const ConnectionState expected[] = {ConnectionState::Connected, ConnectionState::ServerUnreachable,
                                        ConnectionState::Offline, ConnectionState::Connected};
    for (int i = 0; i < 4; ++i) {
        // Start makes the first check, so only the later steps need a wake. Waiting for i + 1
        // signals keeps the next wake from being raised too early, when two wakes could collapse
        // into one check.
        if (i > 0) monitor->CheckNow();
        ASSERT_TRUE(Eventually([&] { return spy->count() == i + 1; })) << "step " << i;
        EXPECT_EQ(monitor->State(), expected[i]);
    }
    EXPECT_EQ(log->Count(LogLevel::Information, "Connection: Unknown → Connected"), 1u);
    EXPECT_EQ(log->Count(LogLevel::Information, "Connection: Connected → ServerUnreachable"), 1u);
    EXPECT_EQ(log->Count(LogLevel::Information, "Connection: ServerUnreachable → Offline"), 1u);
    EXPECT_EQ(log->Count(LogLevel::Information, "Connection: Offline → Connected"), 1u);
    // The TCP probe only decides between unreachable and offline, after the server did not answer.
    EXPECT_EQ(probes.ServerCalls, 4);
    // Of the four checks the second and third found the server down, which makes two internet
    // probes.
    EXPECT_EQ(probes.InternetCalls, 2);
}

TEST_F(ConnectionMonitorTest, AConnectedUserHubNeedsNoProbe) {
    hub.Connected = true;
    auto monitor = Make();
    monitor->Start();
    ASSERT_TRUE(Eventually([&] { return spy->count() == 1; }));
    EXPECT_EQ(monitor->State(), ConnectionState::Connected);
    EXPECT_EQ(probes.ServerCalls + probes.InternetCalls, 0);

    // The hub dropping is announced from the hub, which makes the monitor look again at once.
    hub.Connected = false;
    probes.Script({Answer{false, false}});
    hub.ConnectionChanged.Raise();
    ASSERT_TRUE(Eventually([&] { return spy->count() == 2; }));
    EXPECT_EQ(monitor->State(), ConnectionState::Offline);
}

TEST_F(ConnectionMonitorTest, TheSameStateAgainRaisesAndLogsNothing) {
    probes.Script({Answer{false, true}});
    auto monitor = Make();
    monitor->Start();
    ASSERT_TRUE(Eventually([&] { return probes.ServerCalls == 1 && spy->count() == 1; }));
    // The test waits for the call count to rise before it raises the next event, or one check
    // could answer both. The script's single entry repeats, so all three checks find
    // ServerUnreachable.
    network.RaiseAvailability();
    ASSERT_TRUE(Eventually([&] { return probes.ServerCalls == 2; }));
    network.RaiseAddress();
    ASSERT_TRUE(Eventually([&] { return probes.ServerCalls == 3; }));
    // Leaves time for an unwanted second signal or log line to appear before the counts are read.
    LetLoopsEnd();
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(log->Events().size(), 1u);
    EXPECT_EQ(monitor->State(), ConnectionState::ServerUnreachable);
}

TEST_F(ConnectionMonitorTest, ChecksAgainOnScheduleAndAfterAFailedCheck) {
    // A short pause after anything but Connected, a long one after Connected.
    probes.Script({Answer{false, false}, Answer{false, false, true}, Answer{true, false}});
    // The hour is the pause after Connected; the two short ones let the checks after Offline and
    // after the thrown error follow without a wake.
    auto monitor = Make({1h, 10ms, 10ms});
    monitor->Start();
    ASSERT_TRUE(Eventually([&] { return monitor->State() == ConnectionState::Connected; }));
    EXPECT_EQ(log->Count(LogLevel::Warning, "Connection check failed"), 1u);
    // Events are in order: the change to Offline is at index 0, the failed check at index 1 and
    // the change to Connected after it.
    EXPECT_EQ(log->Events()[1].ExceptionMessage, "probe broke");
    const int calls = probes.ServerCalls;
    EXPECT_EQ(calls, 3);
    QTest::qWait(50);
    EXPECT_EQ(probes.ServerCalls, calls);  // Connected waits for its long pause
}

TEST_F(ConnectionMonitorTest, WakesCollapseAndDisposalEndsEverything) {
    probes.Script({Answer{true, false}});
    auto monitor = Make();
    // A wake before Start is kept: no check runs yet, but the started loop finds the signal set
    // and checks a second time.
    monitor->CheckNow();
    monitor->CheckNow();  // the second release finds the signal set
    monitor->Start();
    monitor->Start();                                                  // once per run
    ASSERT_TRUE(Eventually([&] { return probes.ServerCalls == 2; }));  // the start and one collapsed wake
    LetLoopsEnd();
    EXPECT_EQ(probes.ServerCalls, 2);

    // After this neither the hub, nor CheckNow, nor the network may start a check, while the last
    // state stays readable.
    monitor->Dispose();
    hub.ConnectionChanged.Raise();
    monitor->CheckNow();
    network.RaiseAvailability();
    LetLoopsEnd();
    EXPECT_EQ(probes.ServerCalls, 2);
    EXPECT_EQ(monitor->State(), ConnectionState::Connected);
}

TEST(ConnectionMonitorAddressTest, ServerAddressAndLocalFlagFromTheBaseAddress) {
    struct Case {
        const char* url;
        const char* address;
        bool local;
    };
    const Case cases[] = {
        {"http://127.0.0.1:5000", "127.0.0.1:5000", true},
        {"https://api.example.com", "api.example.com", false},
        {"https://api.example.com:443", "api.example.com", false},
        {"http://localhost:80", "localhost", true},
        {"https://research.example.io:8443", "research.example.io:8443", false},
        {"http://[::1]:5000", "[::1]:5000", true},
        {"http://127.0.0.2", "127.0.0.2", true},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(ConnectionMonitor::ServerAddressOf(url).toStdString(), c.address) << c.url;
        EXPECT_EQ(ConnectionMonitor::IsLoopbackHost(url), c.local) << c.url;
    }
}

}  // namespace
}  // namespace tavlin::testing
