// The run history's texts as tables, without a window: badges, kind labels, the rewritten summary and
// the search over it, the empty texts, the timestamps under the clock settings and the portfolio's
// missing-strategies sentence.
#include <gtest/gtest.h>

#include "api_contracts/research/jobs/ResearchJobDto.h"
#include "desktop/Views/MainWindow/features/research/RunHistoryRules.h"

namespace tavlin {
namespace {

using Rules = RunHistoryRules;

// The other fields keep their defaults, so a test sets just those its rule reads.
ResearchJobDto Job(std::string kind, std::string status = "succeeded") {
    ResearchJobDto job;
    job.Kind = std::move(kind);
    job.Status = std::move(status);
    return job;
}

TEST(RunHistoryRulesTest, EveryStatusHasItsBadge) {
    struct Case {
        const char* status;
        double progress;
        const char* text;
        const char* brush;
    };
    // Progress is rounded, not cut: 0.456 becomes 46%. It shows for a running job alone. An
    // unknown status is its own text in the neutral brush, and the "cancelled" of the data is
    // shown as "Canceled".
    const Case cases[] = {
        {"succeeded", 1, "Done", "AccentGreen"},
        {"running", 0.45, "Running 45%", "Amber"},
        {"running", 0.456, "Running 46%", "Amber"},
        {"running", 0, "Running 0%", "Amber"},
        {"queued", 0, "Queued", "Amber"},
        {"failed", 0, "Failed", "AccentRed"},
        {"cancelled", 0, "Canceled", "TextSecondary"},
        {"paused", 0, "paused", "TextSecondary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ResearchJobDto job = Job("optimization", c.status);
        job.Progress = c.progress;
        const Rules::Badge badge = Rules::StatusBadge(job);
        EXPECT_EQ(badge.Text, c.text);
        // The brush is a C string, so its characters are compared; a plain equality would compare
        // addresses.
        EXPECT_STREQ(badge.Brush, c.brush);
        // This holds for the failed case too, because the table sets no error; the job after the
        // loop has one.
        EXPECT_TRUE(badge.Tooltip.isEmpty());
        EXPECT_EQ(Rules::CanReopen(job), std::string(c.status) == "succeeded");
    }
    ResearchJobDto failed = Job("walk-forward", "failed");
    failed.Error = "Not enough candles";
    EXPECT_EQ(Rules::StatusBadge(failed).Tooltip, "Not enough candles");
    EXPECT_FALSE(Rules::CanReopen(failed));
}

TEST(RunHistoryRulesTest, KindsHaveTheirLabelsAndOthersStandForThemselves) {
    EXPECT_EQ(Rules::RunKindLabel("optimization"), "Optimize Sweep");
    EXPECT_EQ(Rules::RunKindLabel("walk-forward"), "Walk-Forward");
    EXPECT_EQ(Rules::RunKindLabel("condition-search"), "Condition Search");
    EXPECT_EQ(Rules::RunKindLabel("portfolio"), "Portfolio");
    // A kind outside the table comes back unchanged, so a newer server's runs still have a name.
    EXPECT_EQ(Rules::RunKindLabel("basket"), "basket");
}

TEST(RunHistoryRulesTest, TheSummaryNamesTheParametersAndTheObjective) {
    struct Case {
        std::optional<std::string> summary;
        const char* label;
    };
    // A parameter name is rewritten only where a range follows it, and the percent sign goes after
    // the range: "StopLossPct 1–20" becomes "Stop-Loss 1–20%", while "StopLossPct" alone stays. An
    // unknown objective keeps its name but still gets "ranked by". A missing summary reads like an
    // empty one.
    const Case cases[] = {
        {"StopLossPct 1–20 · objective SharpeRatio", "Stop-Loss 1–20% · ranked by Sharpe"},
        {"StopLossPct 1–20 × TakeProfitPct 2.5–50 · objective TotalReturn",
         "Stop-Loss 1–20% × Take-Profit 2.5–50% · ranked by Return"},
        {"objective Mystery", "ranked by Mystery"},
        {"XStopLossPct 1–20", "XStopLossPct 1–20"},  // only at a word's start
        {"StopLossPct", "StopLossPct"},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.value_or("(none)"));
        // The labels hold dashes, dots and multiplication signs outside ASCII, so they are decoded
        // as UTF-8 explicitly.
        EXPECT_EQ(Rules::SummaryLabel(c.summary), QString::fromUtf8(c.label));
    }
}

TEST(RunHistoryRulesTest, TheSearchLooksAtTheLabelsTheMarketAndTheRewrittenSummary) {
    ResearchJobDto sweep = Job("optimization");
    sweep.Symbol = "BTCUSDT";
    sweep.Timeframe = "1h";
    sweep.Summary = "StopLossPct 1–20 · objective SharpeRatio";
    ResearchJobDto portfolio = Job("portfolio");
    portfolio.Symbols = std::vector<std::string>{"ETHUSDT", "SOLUSDT"};
    // The cases point to the two jobs above, which have to outlive the table.
    struct Case {
        const ResearchJobDto* job;
        const char* query;
        bool matches;
    };
    // The query is trimmed and its case ignored, and a blank one matches everything. "stop-loss"
    // is found but "StopLossPct" is not, since the search sees the summary as it is displayed. For
    // the portfolio "sol" is found in its second symbol, and "portf" in its kind label.
    const Case cases[] = {
        {&sweep, "", true},          {&sweep, "   ", true},          {&sweep, "stop-loss", true},
        {&sweep, "  SHARPE ", true}, {&sweep, "optimize", true},     {&sweep, "btc", true},
        {&sweep, "1H", true},        {&sweep, "StopLossPct", false}, {&sweep, "eth", false},
        {&portfolio, "sol", true},   {&portfolio, "portf", true},    {&portfolio, "btc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Rules::HistoryMatches(*c.job, QString::fromUtf8(c.query)), c.matches);
    }
}

TEST(RunHistoryRulesTest, TheEmptyTextsFollowTheSearchAndTheKindFilter) {
    // With true as the first argument there is no text, even with a search and a kind set.
    EXPECT_EQ(Rules::EmptyText(true, "x", "portfolio"), "");
    EXPECT_EQ(Rules::EmptyText(false, "", std::nullopt), "No runs in the last 7 days.");
    EXPECT_EQ(Rules::EmptyText(false, "", std::string("walk-forward")), "No Walk-Forward runs in the last 7 days.");
    EXPECT_EQ(Rules::EmptyText(false, "btc", std::nullopt), "No runs match your search.");
    // A search takes precedence over the kind filter: with both set, the text speaks of the search
    // and leaves the kind out.
    EXPECT_EQ(Rules::EmptyText(false, "btc", std::string("walk-forward")), "No runs match your search.");
}

// The second argument chooses local time over UTC, the third the 12-hour clock.
TEST(RunHistoryRulesTest, TimestampsFollowTheClockSettings) {
    const DateTime time = DateTime::Utc(2026, 3, 7, 15, 4, 0);
    EXPECT_EQ(Rules::RunTimestamp(time, false, false), "Mar 7, 15:04 UTC");
    EXPECT_EQ(Rules::RunTimestamp(time, false, true), "Mar 7, 3:04 PM UTC");
    const DateTime morning = DateTime::Utc(2026, 12, 24, 0, 30, 0);
    // Half past midnight is the edge of the 12-hour clock: hour 0 is written as 12 AM.
    EXPECT_EQ(Rules::RunTimestamp(morning, false, true), "Dec 24, 12:30 AM UTC");
    // Local time: the same moment as the system shows it, without a suffix.
    const QDateTime local = Rules::ToQDateTime(time).toLocalTime();
    // The expected text is worked out in the system's own time zone, so the test holds on a
    // machine in any zone. The C locale keeps the month names English.
    EXPECT_EQ(Rules::RunTimestamp(time, true, false), QLocale::c().toString(local, "MMM d, HH:mm"));
    EXPECT_EQ(Rules::RunTimestamp(time, true, true), QLocale::c().toString(local, "MMM d, h:mm AP"));
}

// The sentence begins with its own separator, so it can be appended to another text, and a count
// of 0 appends nothing. One and two differ in verb and pronoun, not just in the number.
TEST(RunHistoryRulesTest, TheMissingStrategiesSentenceCountsThem) {
    EXPECT_EQ(Rules::MissingStrategiesText(0), "");
    EXPECT_EQ(Rules::MissingStrategiesText(1),
              QString::fromUtf8(" · 1 of its strategies is no longer saved, so the list above leaves it out"));
    EXPECT_EQ(Rules::MissingStrategiesText(2),
              QString::fromUtf8(" · 2 of its strategies are no longer saved, so the list above leaves them out"));
}

}  // namespace
}  // namespace tavlin
