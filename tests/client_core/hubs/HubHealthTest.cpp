/*
 * Checks when a hub connection is pinged, rebuilt or retried, without a connection or a clock. The
 * tests feed HubHealth with marks for messages, outages and returns at fixed times, then ask Judge
 * for its verdict on a given state. The retry policy is checked beside it as a plain table of
 * delays.
 */
#include <gtest/gtest.h>

#include "client_core/hubs/ForeverRetryPolicy.h"
#include "client_core/hubs/HubHealth.h"

namespace tavlin::testing {
namespace {

const DateTime T0 = DateTime::Utc(2024, 5, 1, 12, 0, 0);

// Times are whole seconds after T0, so a test can sit exactly on a limit.
DateTime At(int seconds) { return T0.Add(TimeSpan::FromSeconds(seconds)); }

TEST(HubHealthTest, JudgesPingsAtNinetySecondsOfSilenceAndRebuildsAtTwoMinutesDown) {
    using S = HubConnectionState;
    struct Case {
        const char* name;
        std::optional<S> state;
        int downAt;  // -1: not down
        int now;
        HubVerdict verdict;
    };
    // Both limits are inclusive: 89 s of silence passes and 90 s asks for a ping, 119 s down waits
    // and 120 s rebuilds. In the last row no outage was marked, so even 500 s in Reconnecting
    // change nothing.
    const Case cases[] = {
        {"no connection", std::nullopt, -1, 0, HubVerdict::Connect},
        {"disconnected", S::Disconnected, 5, 6, HubVerdict::Connect},
        {"connected and fresh", S::Connected, -1, 89, HubVerdict::Nothing},
        {"silent exactly 90 s", S::Connected, -1, 90, HubVerdict::Ping},
        {"reconnecting 119 s", S::Reconnecting, 0, 119, HubVerdict::Nothing},
        {"reconnecting exactly 120 s", S::Reconnecting, 0, 120, HubVerdict::Rebuild},
        {"connecting 300 s", S::Connecting, 0, 300, HubVerdict::Rebuild},
        {"reconnecting but never marked down", S::Reconnecting, -1, 500, HubVerdict::Nothing},
    };
    for (const auto& c : cases) {
        // T0 counts as the last message until another is marked, so now is also the length of the
        // silence.
        HubHealth health(T0);
        if (c.downAt >= 0) health.MarkDown(At(c.downAt));
        EXPECT_EQ(health.Judge(c.state, At(c.now)), c.verdict) << c.name;
    }
}

TEST(HubHealthTest, ADownPeriodKeepsItsStartUntilTheConnectionIsBack) {
    HubHealth health(T0);
    EXPECT_EQ(health.DownFor(At(10)), TimeSpan::Zero());
    health.MarkDown(At(10));
    health.MarkDown(At(50));  // still the same outage
    EXPECT_EQ(health.DownFor(At(70)), TimeSpan::FromSeconds(60));
    // A return ends the outage and also counts as a message, which is why LastMessage moves to 80.
    health.MarkConnected(At(80));
    EXPECT_EQ(health.DownFor(At(90)), TimeSpan::Zero());
    EXPECT_EQ(health.LastMessage(), At(80));
    health.MarkMessage(At(100));
    // The silence runs from the message at 100, so it is 89 s here and 90 s on the next line.
    EXPECT_EQ(health.Judge(HubConnectionState::Connected, At(189)), HubVerdict::Nothing);
    EXPECT_EQ(health.Judge(HubConnectionState::Connected, At(190)), HubVerdict::Ping);
}

TEST(HubHealthTest, WritesDownTimesAsHoursMinutesAndSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Hours have no leading zero, and whole days are left out: 86,405 s is one day and five
    // seconds and gives 0:00:05.
    const Case cases[] = {{125, "0:02:05"}, {130, "0:02:10"}, {3'600 * 3 + 61, "3:01:01"}, {86'400 + 5, "0:00:05"}};
    for (const auto& c : cases) {
        EXPECT_EQ(HubHealth::FormatDownTime(TimeSpan::FromSeconds(c.seconds)), c.text) << c.seconds;
    }
}

TEST(ForeverRetryPolicyTest, WaitsZeroTwoFiveTenThenThirtySecondsForEver) {
    const ForeverRetryPolicy policy;
    const int expected[] = {0, 2'000, 5'000, 10'000, 30'000, 30'000, 30'000};
    for (int count = 0; count < 7; ++count) {
        EXPECT_EQ(policy.DelayFor(count).count(), expected[count]) << count;
        EXPECT_EQ(policy.NextRetryDelay(HubRetryContext{count, {}, ""}), std::chrono::milliseconds(expected[count]));
    }
    // Counts past the end of the table stay at its last step, however large they grow.
    EXPECT_EQ(policy.DelayFor(1'000'000).count(), 30'000);
}

}  // namespace
}  // namespace tavlin::testing
