// Pictures of the History drawer in both themes: rows of every kind and status (a running sweep, a failed
// futures walk-forward, a finished condition search and portfolio, a canceled run and one of a kind
// this version does not know), and its empty states: no runs, none of the chosen kind, none matching
// the search.
#include <gtest/gtest.h>

#include "api_contracts/registry/ApiJsonContext.h"
#include "client_core/async/FireAndForget.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/research/HistoryDrawer.h"

namespace tavlin::testing {
namespace {

using devserver::ScriptedResponse;
using H = HistoryDrawer;

::testing::AssertionResult Matches(QWidget& widget, const char* state, const char* theme) {
    // Pending work goes first because it may still give a widget the focus; the second round lets
    // the change of focus reach the screen before the grab.
    ResearchWindow::Settle();
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    ResearchWindow::Settle();
    const QImage shot = widget.grab().toImage();
    return MatchesGolden(shot, GoldenFolder("desktop/Views/features/research") + "/" + state + "_" +
                                   QString::fromLatin1(theme).toLower() + ".png");
}

// The age is given in minutes, so 60 * 26 is a run of 26 hours ago, and 0 is one created 30
// seconds ago.
ResearchJobDto Job(const char* kind, const char* status, int minutesAgo) {
    ResearchJobDto job;
    job.Id = Uuid::NewRandom();
    job.Kind = kind;
    job.Status = status;
    // Half a minute into the minute, so the age reads the same a moment later.
    job.CreatedAt = DateTime::UtcNow() - TimeSpan::FromSeconds(60.0 * minutesAgo + 30);
    return job;
}

// The list goes from the newest to the oldest run, whatever the order in which the jobs are built.
// Its length is what the test's row count of 7 stands for.
std::vector<ResearchJobDto> EveryKindAndStatus() {
    ResearchJobDto sweep = Job("optimization", "running", 2);
    // Progress is a fraction: 0.45 reads as 45% in the badge.
    sweep.Progress = 0.45;
    sweep.Symbol = "BTCUSDT";
    sweep.Timeframe = "1h";
    sweep.Market = "spot";
    sweep.Summary = "StopLossPct 1–20 × TakeProfitPct 2–40 · objective SharpeRatio";
    ResearchJobDto walk = Job("walk-forward", "failed", 45);
    walk.Error = "Not enough candles for a walk-forward";
    walk.Symbol = "ETHUSDT";
    walk.Timeframe = "4h";
    walk.Market = "futures";
    walk.Summary = "StopLossPct 1–10 · objective TotalReturn";
    ResearchJobDto search = Job("condition-search", "succeeded", 60 * 5);
    search.Symbol = "SOLUSDT";
    search.Timeframe = "15m";
    search.Market = "spot";
    search.Summary = "Entry slot · 128 candidates · objective SortinoRatio";
    ResearchJobDto portfolio = Job("portfolio", "succeeded", 60 * 26);
    portfolio.Summary = "3 strategies";
    // A portfolio has no single symbol or timeframe; it carries a list of symbols instead.
    portfolio.Symbols = std::vector<std::string>{"BTCUSDT", "ETHUSDT", "SOLUSDT"};
    ResearchJobDto queued = Job("optimization", "queued", 0);
    queued.Symbol = "BTCUSDT";
    queued.Timeframe = "1d";
    ResearchJobDto canceled = Job("walk-forward", "cancelled", 60 * 50);
    canceled.Symbol = "ETHUSDT";
    canceled.Timeframe = "1h";
    // Neither the kind nor the status is a known one, so the row shows both words as they came.
    ResearchJobDto unknown = Job("basket", "paused", 60 * 100);
    return {queued, sweep, walk, search, portfolio, canceled, unknown};
}

TEST(RunHistoryGoldenTest, TheRowsOfEveryKindAndStatusAndTheEmptyStatesMatchTheirGoldens) {
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        // With Computing off the server runs no research of its own, and the history holds just
        // what the test serves.
        ResearchWindow research(ResearchWindow::Setup{.Computing = false, .Theme = theme});
        MainWindow& w = research.Window();
        devserver::HttpServer& http = research.Server().Http();
        // Sets the answer for the reads that follow. The drawer does not notice the change by
        // itself, so each call needs an opening or a load after it.
        const auto serve = [&http](const std::vector<ResearchJobDto>& jobs) {
            http.Route("GET", "/api/research/jobs")
                .Respond(ScriptedResponse::Json(QByteArray::fromStdString(ApiJsonContext::Write(jobs))));
        };

        serve(EveryKindAndStatus());
        // ASSERT ends the whole test here, the other theme included, since pictures of a drawer
        // that did not load would tell nothing.
        ASSERT_TRUE(H::Open(w));
        ASSERT_EQ(H::Rows(w).size(), 7);
        EXPECT_TRUE(Matches(*w.HistoryDrawer, "history_rows", theme));

        serve({});
        // The load is started without being awaited; WaitLoaded below runs the event loop until it
        // has ended.
        FireAndForget(w.RunHistories().LoadHistoryAsync());
        ASSERT_TRUE(H::WaitLoaded(w));
        EXPECT_TRUE(Matches(*w.HistoryDrawer, "history_empty", theme));

        // The filter is chosen over the empty list already loaded, with no new read: the header
        // has to follow the choice alone.
        ASSERT_TRUE(H::ChooseInMenu(w, "Walk-Forward"));
        EXPECT_EQ(w.HistoryHeader->text(), "No Walk-Forward runs in the last 7 days.");
        EXPECT_TRUE(Matches(*w.HistoryDrawer, "history_empty_kind", theme));

        // The kind filter outlasts a load, so it is set back first; the search then has all seven
        // rows to look through and not just the walk-forward.
        ASSERT_TRUE(H::ChooseInMenu(w, "All Kinds"));
        serve(EveryKindAndStatus());
        FireAndForget(w.RunHistories().LoadHistoryAsync());
        ASSERT_TRUE(H::WaitLoaded(w));
        w.RunHistories().OnHistorySearchToggle();
        // No symbol, label or summary in the list contains "doge", so every row is filtered out.
        w.HistoryFilter->setText("doge");
        ResearchWindow::Settle();
        EXPECT_EQ(w.HistoryHeader->text(), "No runs match your search.");
        EXPECT_TRUE(Matches(*w.HistoryDrawer, "history_no_match", theme));
    }
}

}  // namespace
}  // namespace tavlin::testing
