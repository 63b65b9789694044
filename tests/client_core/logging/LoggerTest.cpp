/*
 * Pins how a log event keeps its message template apart from its named values and joins the two
 * when rendered. Two tests write through a logger bound to a capturing sink and read the events
 * back; the third fills an event by hand.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

TEST(LoggerTest, FillsNamedHolesInOrderAndKeepsTheTemplate) {
    auto [log, logger] = CapturedLog::Make("ApiService");
    // Doubled braces are literal and take no argument: the three values go to Method, Url and
    // Elapsed, and {{ms}} renders as {ms}.
    logger.Information("{Method} {Url} took {{ms}} {Elapsed}", "GET", QString("/api/tickers"), 12.5);
    const auto events = log->Events();
    ASSERT_EQ(events.size(), 1u);
    const LogEvent& e = events[0];
    EXPECT_EQ(e.Category, "ApiService");
    EXPECT_EQ(e.Template, "{Method} {Url} took {{ms}} {Elapsed}");
    ASSERT_EQ(e.Properties.size(), 3u);
    EXPECT_EQ(e.Properties[0].Name, "Method");
    EXPECT_EQ(e.Properties[1].Value, "/api/tickers");
    EXPECT_EQ(e.Properties[2].Name, "Elapsed");
    EXPECT_EQ(e.RenderMessage(), "GET /api/tickers took {ms} 12.5");
}

TEST(LoggerTest, CarriesTheExceptionAndDropsWithoutASink) {
    auto [log, logger] = CapturedLog::Make("AuthSession");
    logger.Warning(std::runtime_error("refused"), "Refresh failed for {Who}", "me");
    ASSERT_EQ(log->Events().size(), 1u);
    EXPECT_EQ(log->Events()[0].ExceptionMessage, "refused");
    EXPECT_EQ(log->Events()[0].Level, LogLevel::Warning);

    // A default-constructed Logger has no sink, so even the Critical level reports as disabled.
    Logger silent;
    EXPECT_FALSE(silent.IsEnabled(LogLevel::Critical));
    silent.Error("nothing {A}", 1);  // must not crash
}

TEST(LoggerTest, LeavesHolesWithoutValuesAsWritten) {
    LogEvent e;
    e.Template = "{A} and {B}";
    e.Properties = {{"A", "1"}};
    EXPECT_EQ(e.RenderMessage(), "1 and {B}");
}

}  // namespace
}  // namespace tavlin::testing
