// The discovery drawer's background scanning: the status line in the clock settings, the scan set built
// from the watchlist and the loaded tickers, and, against a scripted service, switching the worker, a
// refused push, a failing switch, a status that is off, the service down, and watchlist changes.
#include "desktop/Views/MainWindow/features/discovery/DiscoveryWorker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <thread>

#include <nlohmann/json.hpp>

#include "client_core/account/IWatchlistService.h"
#include "core/json/Json.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

namespace tavlin::testing {
namespace {

// The first tests call the text and scan-set functions directly, without a window; the others
// drive a window against the scripted service. Those script their routes, clear the request log of
// what came before, act, and then check the log together with the switch and its status line.
// Answers are replaced in the middle of a test to reach the next state. Where nothing may be sent,
// the event loop is pumped for a fixed time first, since a request that does not come gives
// nothing to wait for.
DiscoveryWorkerStatusDto Enabled(std::optional<DateTime> last) {
    DiscoveryWorkerStatusDto status;
    status.Enabled = true;
    status.LastActivityUtc = last;
    return status;
}

TEST(DiscoveryWorkerStatusText, ReadsTheLastRunInTheClockSettings) {
    struct Case {
        const char* Name;
        std::optional<DateTime> Last;
        bool TwelveHour;
        const char* Expected;
    };
    const DateTime march7 = DateTime::Utc(2025, 3, 7, 15, 4);
    // The same instant is read on both clocks, 15:04 becoming 3:04 PM. Five minutes past midnight
    // covers hour 0, which must read 12:05 AM.
    const Case cases[] = {
        {"no runs yet", std::nullopt, false, "No runs yet, Weekly"},
        {"24-hour clock in UTC", march7, false, "Last run: Mar 7, 2025 15:04 UTC, Weekly"},
        {"12-hour clock in UTC", march7, true, "Last run: Mar 7, 2025 3:04 PM UTC, Weekly"},
        {"a morning on the 12-hour clock", DateTime::Utc(2024, 12, 31, 0, 5), true,
         "Last run: Dec 31, 2024 12:05 AM UTC, Weekly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The second argument chooses local time and the third the 12-hour clock; false for local
        // keeps these cases in UTC.
        EXPECT_EQ(DiscoveryWorker::DiscoveryWorkerStatusText(Enabled(c.Last), false, c.TwelveHour), c.Expected);
    }
    // Local time: the machine's zone, without the suffix.
    const QDateTime local = QDateTime(QDate(2025, 3, 7), QTime(15, 4), QTimeZone::utc()).toLocalTime();
    // The expected text is computed from the same instant, so the check holds in any zone: at two
    // hours ahead of UTC it reads 17:04. The C locale keeps the month name English.
    EXPECT_EQ(DiscoveryWorker::DiscoveryWorkerStatusText(Enabled(march7), true, false),
              "Last run: " + QLocale::c().toString(local, "MMM d, yyyy HH:mm") + ", Weekly");
}

// Exchange and market are plain text in a ticker, so BuildScanSet has to recognise the names
// before it can send a target.
TickerDto Ticker(std::int32_t id, const char* symbol, const char* exchange, const char* market) {
    TickerDto ticker;
    ticker.TickerId = id;
    ticker.Symbol = symbol;
    ticker.ExchangeName = exchange;
    ticker.MarketType = market;
    return ticker;
}

TEST(DiscoveryWorkerScanSet, KeepsTheScannableWatchedMarketsInWatchlistOrder) {
    // The map is sorted by id, so a set built by walking it would give 1, 2, 5 for the watchlist
    // 5, 1, 2. Tickers 3 and 4 each have one name that is not recognised, and "Kraken" beside
    // "binance" shows that both spellings are accepted.
    const std::map<std::int32_t, TickerDto> tickers{
        {1, Ticker(1, "BTCUSDT", "binance", "spot")},   {2, Ticker(2, "ETHUSD", "Kraken", "futures")},
        {3, Ticker(3, "XYZ", "nowhere", "spot")},       {4, Ticker(4, "ABC", "binance", "options")},
        {5, Ticker(5, "SOLUSD", "coinbase", "margin")},
    };
    struct Case {
        const char* Name;
        std::vector<std::int32_t> Watched;
        std::vector<std::int32_t> Sent;
    };
    const Case cases[] = {
        {"every market known, watchlist order", {5, 1, 2}, {5, 1, 2}},
        {"an id missing from the tickers", {9, 1, 42, 2}, {1, 2}},
        {"an unknown exchange and an unknown market", {3, 1, 4, 5}, {1, 5}},
        {"an empty watchlist", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // An entry that cannot be scanned is skipped without ending the walk: 9, 1, 42, 2 gives 1,
        // 2, and 3, 1, 4, 5 gives 1, 5.
        const auto targets = DiscoveryWorker::BuildScanSet(c.Watched, tickers);
        std::vector<std::int32_t> sent;
        for (const auto& target : targets) sent.push_back(target.TickerId);
        EXPECT_EQ(sent, c.Sent);
    }
    // The cases above compare ids alone; this one checks that the names "Kraken" and "futures"
    // become enum values and that the symbol is carried along.
    const auto targets = DiscoveryWorker::BuildScanSet({2}, tickers);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].Symbol, "ETHUSD");
    EXPECT_EQ(targets[0].Exchange, TavlinExchange::Kraken);
    EXPECT_EQ(targets[0].Market, TavlinMarket::Futures);
}

// Without a last run the field is written as an explicit null: WorkerJson(true) gives
// {"enabled":true,"targetCount":1,"lastActivityUtc":null}, which the window shows as no runs yet.
QByteArray WorkerJson(bool enabled, const char* last = nullptr) {
    return QByteArray(R"({"enabled":)") + (enabled ? "true" : "false") + R"(,"targetCount":1,"lastActivityUtc":)" +
           (last ? QByteArray("\"") + last + "\"" : QByteArray("null")) + "}";
}

class DiscoveryWorkerTest : public DiscoveryWindowTest {
protected:
    // Hides the base fixture's Toggle, which switches the discovery service itself; this one
    // switches the background worker.
    void Toggle(MainWindow& window, bool on) { RunTask(window.DiscWorker().ToggleWorkerAsync(on)); }
    std::vector<QByteArray> Lines() {
        std::vector<QByteArray> lines;
        for (const auto& request : Service().Requests()) {
            // Health checks also come from the window's own watch, so keeping them would make the
            // exact comparisons depend on timing.
            if (request.Target.startsWith("/discovery/health")) continue;
            lines.push_back(request.Line());
        }
        return lines;
    }
};

TEST_F(DiscoveryWorkerTest, SwitchingOnPushesTheScanSetFirstAndShowsTheAnswer) {
    auto window = Window();
    window->Settings().ApplyClockSettings(false, false);
    Service().Route("POST", "/discovery/scan-set").Respond(ScriptedResponse::Json("{}"));
    Service()
        .Route("POST", "/discovery/worker")
        .Respond(ScriptedResponse::Json(WorkerJson(true, "2025-03-07T15:04:00Z")));
    // Drops what the window sent while starting, so the comparison below sees the toggle's
    // requests alone.
    Service().ClearRequests();
    Toggle(*window, true);
    // The order matters: the service must know the markets before it is told to scan them.
    EXPECT_EQ(Lines(), (std::vector<QByteArray>{"POST /discovery/scan-set", "POST /discovery/worker?enabled=true"}));
    EXPECT_EQ(window->DiscoveryWorkerStatus->text(), "Last run: Mar 7, 2025 15:04 UTC, Weekly");
    // The test has not clicked the switch, so its position comes from handling the answer.
    EXPECT_TRUE(window->DiscoveryWorkerToggle->isChecked());

    // Off: no scan set, and the answer unchecks the switch without a second request.
    Service().Route("POST", "/discovery/worker").Respond(ScriptedResponse::Json(WorkerJson(false)));
    Service().ClearRequests();
    Toggle(*window, false);
    EXPECT_EQ(Lines(), (std::vector<QByteArray>{"POST /discovery/worker?enabled=false"}));
    EXPECT_EQ(window->DiscoveryWorkerStatus->text(), "Off");
    // It was checked after the first half, so this shows the answer moving it back.
    EXPECT_FALSE(window->DiscoveryWorkerToggle->isChecked());
}

// The window's own changes of the switch never reach its handler: no status sends anything.
TEST_F(DiscoveryWorkerTest, AppliedStatusesSetTheSwitchAndLineWithoutARequest) {
    auto window = Window();
    window->Settings().ApplyClockSettings(false, true);
    // With the switch enabled and both routes answering, a change that did reach the handler would
    // show up as a request.
    window->DiscoveryWorkerToggle->setEnabled(true);
    Service().Route("POST", "/discovery/scan-set").Respond(ScriptedResponse::Json("{}"));
    Service().Route("POST", "/discovery/worker").Respond(ScriptedResponse::Json(WorkerJson(true)));
    struct Case {
        const char* Name;
        bool CheckedBefore;
        std::optional<DiscoveryWorkerStatusDto> Status;
        bool CheckedAfter;
        const char* Line;
    };
    DiscoveryWorkerStatusDto off;
    off.Enabled = false;
    // A last run is given on purpose: while the worker is off the line must read "Off" and not the
    // date.
    off.LastActivityUtc = DateTime::Utc(2025, 3, 7, 15, 4);
    const Case cases[] = {
        {"off unchecks the switch", true, off, false, "Off"},
        {"on with its last run, 12-hour clock", false, Enabled(DateTime::Utc(2025, 3, 7, 15, 4)), true,
         "Last run: Mar 7, 2025 3:04 PM UTC, Weekly"},
        {"on without a run", false, Enabled(std::nullopt), true, "No runs yet, Weekly"},
        {"no status leaves a checked switch", true, std::nullopt, true, "Unavailable"},
        {"no status leaves an unchecked switch", false, std::nullopt, false, "Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Brings the switch to the case's starting position by way of a status, as clicking it
        // would send requests of its own.
        window->DiscWorker().ApplyDiscoveryWorkerStatus(c.CheckedBefore ? Enabled(std::nullopt) : off);
        PumpFor(50);
        // Cleared after the starting position has settled, so the log belongs to the status under
        // test.
        Service().ClearRequests();
        window->DiscWorker().ApplyDiscoveryWorkerStatus(c.Status);
        PumpFor(100);
        // With no status the worker's real state is unknown, so the switch stays where it was and
        // the line alone changes.
        EXPECT_EQ(window->DiscoveryWorkerToggle->isChecked(), c.CheckedAfter);
        EXPECT_EQ(window->DiscoveryWorkerStatus->text(), c.Line);
        EXPECT_TRUE(Lines().empty());
    }
}

TEST_F(DiscoveryWorkerTest, ARefusedPushStillSwitchesAndAFailingSwitchLeavesTheUsersChoice) {
    auto window = Window();
    // The push fails while the switch request succeeds, which separates the two outcomes.
    Service().Route("POST", "/discovery/scan-set").Respond(ScriptedResponse::WithStatus(500));
    Service().Route("POST", "/discovery/worker").Respond(ScriptedResponse::Json(WorkerJson(true)));
    Service().ClearRequests();
    Toggle(*window, true);
    // The second request is sent in spite of the 500, and the line below shows its answer and not
    // the push's failure.
    EXPECT_EQ(Lines(), (std::vector<QByteArray>{"POST /discovery/scan-set", "POST /discovery/worker?enabled=true"}));
    EXPECT_EQ(window->DiscoveryWorkerStatus->text(), "No runs yet, Weekly");

    // The switch as the user put it, then a failing answer: "Unavailable", the switch stays.
    Service().Route("POST", "/discovery/worker").Respond(ScriptedResponse::WithStatus(503));
    window->DiscoveryWorkerToggle->setEnabled(true);
    // The enabled answer above left the switch checked. This matters because Qt emits toggled on a
    // real change only; an unchecked switch would send nothing here.
    window->DiscoveryWorkerToggle->setChecked(false);  // the user's change, through the handler
    EXPECT_TRUE(WaitUntil([&] { return window->DiscoveryWorkerStatus->text() == "Unavailable"; }));
    // The failed request does not put the switch back to checked.
    EXPECT_FALSE(window->DiscoveryWorkerToggle->isChecked());
}

TEST_F(DiscoveryWorkerTest, TheAvailabilityRefreshEnablesTheSwitchAndShowsTheWorker) {
    auto window = Window();
    AnswerHealth(HealthJson(true, true));
    Service().Route("GET", "/discovery/worker").Respond(ScriptedResponse::Json(WorkerJson(true)));
    // One refresh asks for health first and then for the worker's status, so both routes are
    // scripted before it.
    Refresh(*window);
    EXPECT_TRUE(window->DiscoveryWorkerToggle->isEnabled());
    EXPECT_TRUE(window->DiscoveryWorkerToggle->isChecked());
    EXPECT_EQ(window->DiscoveryWorkerStatus->text(), "No runs yet, Weekly");

    // The service down: the switch off and disabled, with the sentence, and nothing sent to the worker.
    Service().Route("GET", "/discovery/health").Respond(ScriptedResponse::WithStatus(503));
    Service().ClearRequests();
    Refresh(*window);
    EXPECT_FALSE(window->DiscoveryWorkerToggle->isEnabled());
    // Unlike a missing worker status, which leaves the switch alone, a service that is down
    // unchecks it.
    EXPECT_FALSE(window->DiscoveryWorkerToggle->isChecked());
    EXPECT_EQ(window->DiscoveryWorkerStatus->text(), DiscoveryWorker::ServiceDownText);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DiscoveryWorkerTest, AWatchlistChangePushesTheSetOnlyWhileTheServiceAnswers) {
    auto window = Window();
    IWatchlistService& watchlist = *window->Services().Get<IWatchlistService>();
    // The set is built from watched ids found among the loaded tickers, so before they arrive it
    // would come out empty.
    ASSERT_TRUE(WaitUntil([&] { return !window->Live().TickersById().empty(); }));
    Service().Route("POST", "/discovery/scan-set").Respond(ScriptedResponse::Json("{}"));
    Service().Route("GET", "/discovery/health").Respond(ScriptedResponse::WithStatus(503));
    PumpFor(200);
    Service().ClearRequests();
    // An id taken from the loaded tickers, so it can be found when the set is built. Being removed
    // now and added later, it ends up last in the watchlist.
    const std::int32_t added = window->Live().TickersById().rbegin()->first;
    watchlist.Remove(added);
    // Long enough for the health check to fail and for a wrongly sent push to arrive.
    PumpFor(300);
    EXPECT_TRUE(Service().RequestsTo("/discovery/scan-set").empty());

    // No refresh is run after this, so the watchlist change itself has to find that the service
    // answers again.
    AnswerHealth(HealthJson(true, true));
    Service().ClearRequests();
    watchlist.Add(added);
    ASSERT_TRUE(WaitUntil([&] { return Service().RequestsTo("/discovery/scan-set").size() == 1; }));
    const auto sent = json::Json::parse(Service().RequestsTo("/discovery/scan-set")[0].Body.toStdString());
    ASSERT_TRUE(sent.is_array());
    const std::vector<std::int32_t> watched = watchlist.GetTickerIds();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()["tickerId"], added);
    // Not equality: watched markets with an unknown ticker, exchange or market are left out of the
    // set.
    EXPECT_LE(sent.size(), watched.size());
    // The drawer is closed: no status is read.
    EXPECT_TRUE(Service().RequestsTo("/discovery/worker").empty());
}

// A reload after synchronisation reports its change on another thread: the change reaches the window's
// thread as a posted call before anything is pushed.
TEST_F(DiscoveryWorkerTest, AChangeRaisedOnAnotherThreadIsPostedFirst) {
    auto window = Window();
    IWatchlistService& watchlist = *window->Services().Get<IWatchlistService>();
    AnswerHealth(HealthJson(true, true));
    Service().Route("POST", "/discovery/scan-set").Respond(ScriptedResponse::Json("{}"));
    PumpFor(200);
    Service().ClearRequests();
    // Emits the signal without changing the list. The join makes sure that the emission is over
    // before the log is read.
    std::thread other([&watchlist] { emit watchlist.Changed(); });
    other.join();
    // This thread's event loop has not run since the emission, so the posted call is still queued.
    // A health request here would mean that the handler ran on the other thread.
    EXPECT_TRUE(Service().RequestsTo("/discovery/health").empty());
    ASSERT_TRUE(WaitUntil([&] { return Service().RequestsTo("/discovery/scan-set").size() == 1; }));
}

TEST_F(DiscoveryWorkerTest, AWindowClosedWhileAPushWaitsIsNotResumedInto) {
    auto window = Window();
    ScriptedResponse slow = ScriptedResponse::Json("{}");
    // Holds the push's answer back for 400 ms, which leaves time to close the window while its
    // task is suspended.
    slow.Delay = std::chrono::milliseconds(400);
    Service().Route("POST", "/discovery/scan-set").Respond(slow);
    Service().Route("POST", "/discovery/worker").Respond(ScriptedResponse::Json(WorkerJson(true)));
    window->DiscoveryWorkerToggle->setEnabled(true);
    // Goes through the switch's handler, because the fixture's Toggle would wait for the whole
    // task to finish.
    window->DiscoveryWorkerToggle->setChecked(true);
    // The push has arrived but is not yet answered, which is the moment at which the window has to
    // be destroyed.
    ASSERT_TRUE(WaitUntil([&] { return Service().RequestsTo("/discovery/scan-set").size() == 1; }));
    window.reset();
    // Twice the answer's delay, so a task that was still alive would have had time to go on.
    PumpFor(800);
    // Switching the worker is the step after the push, so a request here would mean that the task
    // continued after its window was gone.
    EXPECT_TRUE(Service().RequestsTo("/discovery/worker").empty());
}

}  // namespace
}  // namespace tavlin::testing
