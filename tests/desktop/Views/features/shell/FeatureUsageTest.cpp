// The feature-usage reports: the kinds' reporting names, and one request per report, only while signed in.
#include <gtest/gtest.h>

#include "desktop/Views/MainWindow/features/shell/FeatureUsage.h"
#include "tests/desktop/Views/features/shell/SupportWindow.h"

namespace tavlin::testing {
namespace {

// Kinds 3 and 4 share the name "compare", so a name can't be turned back into one kind. The values
// just outside the range, 7 and -1, give nullopt, so callers must check before they dereference.
TEST(FeatureUsageKeyTest, KindsAndTheirNamesTable) {
    const struct {
        int Kind;
        std::optional<std::string> Name;
    } cases[] = {
        {0, "optimization"}, {1, "walkforward"}, {2, "conditionsearch"}, {3, "compare"},     {4, "compare"},
        {5, "portfolio"},    {6, "discovery"},   {7, std::nullopt},      {-1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FeatureUsage::FeatureUsageKey(c.Kind), c.Name) << c.Kind;
}

class FeatureUsageTest : public SupportWindowTest {};

// The expected counts build on each other through the test: three reports, then a failed fourth,
// then none after logout.
TEST_F(FeatureUsageTest, EveryReportIsOneRequestWhileSignedIn) {
    Start();
    window->Usage().ReportFeatureUsed("backtest");
    window->Usage().ReportFeatureUsed("backtest");
    window->Usage().ReportFeatureUsed(*FeatureUsage::FeatureUsageKey(1));
    ASSERT_TRUE(WaitUntil([&] { return server->Activity().UsedFeatures().size() == 3; }));
    // The two equal "backtest" entries show that repeated reports are neither merged nor dropped,
    // and that they arrive in call order.
    EXPECT_EQ(server->Activity().UsedFeatures(), (std::vector<std::string>{"backtest", "backtest", "walkforward"}));

    // A failed report changes nothing for the caller; the client logs it and goes on.
    server->Http().Route("POST", "/api/activity/used").RespondOnce(devserver::ScriptedResponse::Error(500, "x"));
    // The scripted 500 answers just this one request. The request still counts as sent, so the
    // total goes from 3 to 4.
    window->Usage().ReportFeatureUsed("compare");
    ASSERT_TRUE(WaitUntil([&] { return RequestsTo("/api/activity/used") == 4; }));

    RunTask(Session()->LogoutAsync());
    window->Usage().ReportFeatureUsed("portfolio");
    // A request that must not come can't be waited for, so events are pumped for a while to let a
    // wrongly sent one show up before the count is read.
    PumpEvents(40);
    EXPECT_EQ(RequestsTo("/api/activity/used"), 4);
}

TEST_F(FeatureUsageTest, NothingIsSentWhileSignedOut) {
    Start(false);
    // The loop runs one past the last named kind: 0 to 6 each make a report, and 7 has no name and
    // is skipped.
    for (int kind = 0; kind <= 7; ++kind) {
        if (const auto name = FeatureUsage::FeatureUsageKey(kind)) window->Usage().ReportFeatureUsed(*name);
    }
    PumpEvents(40);
    EXPECT_EQ(RequestsTo("/api/activity/used"), 0);
}

}  // namespace
}  // namespace tavlin::testing
