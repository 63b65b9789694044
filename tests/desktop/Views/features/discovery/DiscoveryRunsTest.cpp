// Discovery runs in a started window against a scripted discovery service on the loopback: a scan that
// walks the ten scan timeframes, cancelling a scan, a single run followed to its end, and the failures
// (service down, a refused start, lost contact, a run that ends without completing).
#include "desktop/Views/MainWindow/features/discovery/DiscoveryRuns.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QUrlQuery>
#include <atomic>
#include <memory>

#include "desktop/Views/MainWindow/features/discovery/DiscoveryCenter.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

namespace tavlin::testing {
namespace {

using Texts = DiscoveryRuns;

// Drives the run controls of a started window and checks both what the window shows and which
// requests reached the scripted service. ScriptRuns numbers the runs as they start and reports
// each as finished unless holding_ names it. A test therefore picks the run to stop at, looks at
// the window, and then lets the run go by emptying holding_, cancels it, or swaps the status route
// for a failure. StatusJson builds the status bodies; its best score and result count are fixed,
// since the tests vary only state, timeframe, message and progress.
QByteArray StatusJson(const std::string& runId, int state, const char* timeframe, const char* message = nullptr,
                      int done = 0, int total = 0) {
    DiscoveryStatusDto status;
    status.RunId = runId;
    status.State = static_cast<DiscoveryRunState>(state);
    status.Symbol = "BTCUSD";
    status.Timeframe = timeframe;
    status.EvaluationsDone = done;
    status.EvaluationsTotal = total;
    status.BestScoreSoFar = 61;
    status.ResultCount = 3;
    if (message) status.Message = message;
    return QByteArray::fromStdString(DiscoveryJsonContext::Default().Write(status));
}

// Takes the id out of the recorded query: "runId=run-3" gives "run-3".
QString RunIdOf(const devserver::RecordedRequest& request) {
    return QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue("runId");
}

class DiscoveryRunsTest : public DiscoveryWindowTest {
protected:
    // The base class goes first, as the service and its health answer are scripted on top of it.
    // Results are an empty list, so a run that completes ends at the "No discoveries yet" header.
    // Starting and status are left to ScriptRuns.
    void SetUp() override {
        DiscoveryWindowTest::SetUp();
        AnswerHealth(HealthJson(true, true));
        Service().Route("GET", "/discovery/results").Respond(ScriptedResponse::Json("[]"));
        Service().Route("POST", "/discovery/cancel").Respond(ScriptedResponse::Json("{}"));
    }
    // Each start answers run-1, run-2, …; a run's status is Running while `holding` names it.
    void ScriptRuns() {
        Service().Route("POST", "/discovery/run").Respond([this](const devserver::RecordedRequest&) {
            // Counted before the answer goes out, so a test can see started_ change while the
            // window doesn't know the run's id yet.
            const int n = ++started_;
            return ScriptedResponse::Json(QByteArray("{\"runId\":\"run-") + QByteArray::number(n) + "\"}");
        });
        Service().Route("GET", "/discovery/status").Respond([this](const devserver::RecordedRequest& request) {
            const std::string id = RunIdOf(request).toStdString();
            // State 1 is running and 2 completed. holding_ is read anew for each status request,
            // so changing it takes effect at the next poll. The counts 5 of 10 are what the
            // progress bars show as 50.
            return ScriptedResponse::Json(StatusJson(id, id == *holding_ ? 1 : 2, "1h", nullptr, 5, 10));
        });
    }
    // The timeframes of all starts in the order they arrived. A body without one adds an empty
    // text, so it shows up in a comparison instead of being skipped.
    std::vector<std::string> SentTimeframes() {
        std::vector<std::string> codes;
        for (const auto& request : Service().RequestsTo("/discovery/run")) {
            const auto body = DiscoveryJsonContext::Default().Read<DiscoveryRunRequest>(request.Body.toStdString());
            codes.push_back(body.Timeframe.value_or(""));
        }
        return codes;
    }
    // The list and the centre read results from the same path, but only the centre names a market
    // in its query. Counting "symbol=" therefore leaves the list's reads out.
    int CentreFetches() {
        int count = 0;
        for (const auto& request : Service().RequestsTo("/discovery/results"))
            count += request.Query.contains("symbol=");
        return count;
    }

    // The number of starts so far, which is also the number in the latest run's id.
    std::atomic<int> started_{0};
    // Empty matches no run id, so by default each run is completed at its first status.
    std::shared_ptr<std::string> holding_ = std::make_shared<std::string>();
};

TEST_F(DiscoveryRunsTest, AScanWalksTheTenTimeframesInOrderAndShowsWhereItIs) {
    ScriptRuns();
    *holding_ = "run-3";
    auto window = Window();
    window->DiscoveryScanAllToggle->setChecked(true);
    window->OnRunDiscovery(nullptr);
    // run-1 and run-2 complete at once and the scan stops at run-3. The third scan timeframe is
    // 15m, hence "15 Minutes (3 of 10)" below.
    ASSERT_TRUE(WaitUntil([&] { return started_ == 3; }));
    EXPECT_TRUE(
        WaitUntil([&] { return window->DiscoveryRunHeader->text() == "Scanning BTCUSD: 15 Minutes  (3 of 10)"; }));
    EXPECT_TRUE(window->DiscRuns().Running());
    EXPECT_TRUE(window->Availability().RunInProgress());
    EXPECT_TRUE(window->DiscoveryRunBtn->isHidden());
    EXPECT_FALSE(window->DiscoveryScanAllToggle->isEnabled());
    EXPECT_EQ(window->Results().SelectedTab(), "discovery");
    // The status's own header is overridden while the scan runs.
    PumpFor(800);
    // The scripted status names 1h throughout, so a header taken from it would say "1 Hour" after
    // these further polls.
    EXPECT_EQ(window->DiscoveryRunHeader->text(), "Scanning BTCUSD: 15 Minutes  (3 of 10)");
    EXPECT_EQ(window->DiscoveryRunProgress->value(), 50);

    *holding_ = "";
    // With run-3 let go, the remaining seven timeframes still have to start and finish one after
    // another, so this wait gets a longer limit.
    ASSERT_TRUE(WaitUntil([&] { return !window->DiscRuns().Running(); }, 20'000));
    EXPECT_EQ(SentTimeframes(),
              (std::vector<std::string>{"5m", "10m", "15m", "30m", "1h", "2h", "4h", "1d", "3d", "1w"}));
    // The scan takes the market once; every run carries it.
    const auto first = DiscoveryJsonContext::Default().Read<DiscoveryRunRequest>(
        Service().RequestsTo("/discovery/run")[0].Body.toStdString());
    EXPECT_EQ(first.Symbol, "BTCUSD");
    EXPECT_EQ(first.Exchange, TavlinExchange::Kraken);
    // At the end the centre shows the chart market's stored results (none here).
    EXPECT_TRUE(WaitUntil([&] { return CentreFetches() == 1; }));
    // The header names the chart's own timeframe, one day, and not 1w, the last one scanned.
    EXPECT_TRUE(
        WaitUntil([&] { return window->DiscoveryRunHeader->text() == "No discoveries yet for BTCUSD · 1 Day"; }));
    EXPECT_FALSE(window->DiscoveryRunBtn->isHidden());
    EXPECT_TRUE(window->DiscoveryScanAllToggle->isEnabled());
}

TEST_F(DiscoveryRunsTest, CancellingAScanDuringItsFourthTimeframeStartsNoFifthAndShowsNoCentre) {
    ScriptRuns();
    *holding_ = "run-4";
    auto window = Window();
    window->DiscoveryScanAllToggle->setChecked(true);
    window->OnRunDiscovery(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return started_ == 4; }));
    // started_ reaches 4 before the window has read the answer. The pause gives it time to learn
    // the id run-4, which the cancel request must carry.
    PumpFor(200);
    window->OnCancelDiscovery(nullptr);
    // The status goes on reporting run-4 as running, so it is the cancel that ends the scan here
    // and not a completed run.
    ASSERT_TRUE(WaitUntil([&] { return !window->DiscRuns().Running(); }));
    EXPECT_TRUE(WaitUntil([&] { return Service().RequestsTo("/discovery/cancel").size() == 1; }));
    EXPECT_EQ(Service().RequestsTo("/discovery/cancel")[0].Query, "runId=run-4");
    // That nothing more happens can only be seen by waiting: a fifth start or a read for the
    // centre would have time to arrive.
    PumpFor(1'500);
    EXPECT_EQ(started_, 4);
    EXPECT_EQ(CentreFetches(), 0);
    EXPECT_FALSE(window->DiscoveryRunBtn->isHidden());
}

TEST_F(DiscoveryRunsTest, ASingleRunIsFollowedToItsEndAndItsFailuresSaySo) {
    ScriptRuns();
    *holding_ = "run-1";
    auto window = Window();
    window->DiscoveryTimeLimit->SetValue(Decimal::FromInteger(90));
    window->OnRunDiscovery(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscRuns().Running(); }));
    const auto sent = DiscoveryJsonContext::Default().Read<DiscoveryRunRequest>(
        Service().RequestsTo("/discovery/run")[0].Body.toStdString());
    // The request carries the chart's timeframe, one day, and the limit of 90 minutes as 5400
    // seconds. The header below says "1 Hour" because it follows the status, which the script
    // fixes at 1h.
    EXPECT_EQ(sent.Timeframe, "1d");
    EXPECT_EQ(sent.TimeLimitSeconds, 5400);
    EXPECT_TRUE(WaitUntil([&] { return window->DiscoveryRunHeader->text() == "Searching BTCUSD · 1 Hour"; }));
    EXPECT_FALSE(window->DiscoveryCancelBtn->isHidden());
    EXPECT_FALSE(window->DiscoveryProgress->isHidden());
    EXPECT_EQ(window->DiscoveryProgress->value(), 50);
    // Lost contact: the form returns to idle.
    Service().Route("GET", "/discovery/status").Respond(ScriptedResponse::WithStatus(500));
    // The run is still held, so only the failing status requests can end it.
    ASSERT_TRUE(WaitUntil([&] { return !window->DiscRuns().Running(); }));
    EXPECT_EQ(window->DiscoveryStatusText->text(), Texts::LostContactText);
    EXPECT_FALSE(window->DiscoveryRunBtn->isHidden());
    EXPECT_TRUE(window->DiscoveryProgress->isHidden());

    // Final states without a message show the state's name in the centre, its progress hidden.
    struct Case {
        int State;
        const char* Message;
        const char* Shown;
    };
    // The numbers are run states: 3 failed, 4 canceled, 0 idle. A message takes the place of the
    // state's name, as the last case shows. The status route now gives the same body whatever run
    // is asked about, so each new run ends at its first status.
    for (const Case& c : {Case{3, nullptr, "Failed"}, Case{4, nullptr, "Canceled"}, Case{0, nullptr, "Idle"},
                          Case{3, "No candles for BTCUSD.", "No candles for BTCUSD."}}) {
        Service()
            .Route("GET", "/discovery/status")
            .Respond(ScriptedResponse::Json(StatusJson("x", c.State, "1d", c.Message)));
        window->OnRunDiscovery(nullptr);
        ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryRunStatus->text() == c.Shown; })) << c.Shown;
        EXPECT_FALSE(window->DiscRuns().Running());
        EXPECT_TRUE(window->DiscoveryRunProgress->isHidden());
    }

    // A refused start, then a service that does not answer.
    Service().Route("POST", "/discovery/run").Respond(ScriptedResponse::Error(409, "busy"));
    // RunTask sees the call through to its end, so the text can be checked without waiting for it.
    RunTask(window->DiscRuns().RunDiscoveryAsync());
    EXPECT_EQ(window->DiscoveryStatusText->text(), Texts::BusyText);
    EXPECT_FALSE(window->DiscRuns().Running());
    // The start route still answers 409. Seeing the service-down text and not the busy one shows
    // that health is asked first, for a single run and for a scan alike.
    AnswerHealth(HealthJson(false, false));
    RunTask(window->DiscRuns().RunDiscoveryAsync());
    EXPECT_EQ(window->DiscoveryStatusText->text(), Texts::ServiceDownText);
    EXPECT_EQ(window->DiscoveryServiceStatus->text(), "Service offline");
    RunTask(window->DiscRuns().ScanAllTimeframesAsync());
    EXPECT_EQ(window->DiscoveryStatusText->text(), Texts::ServiceDownText);
    EXPECT_FALSE(window->DiscRuns().Running());
}

TEST_F(DiscoveryRunsTest, ACompletedRunShowsTheResultsOfTheMarketItStartedOn) {
    ScriptRuns();
    *holding_ = "run-1";
    auto window = Window();
    window->OnRunDiscovery(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscRuns().Running(); }));
    // The chart moves to another exchange while the run goes.
    window->ChartLoad().Selection().Exchange = TavlinExchange::Binance;
    *holding_ = "";
    ASSERT_TRUE(WaitUntil([&] { return CentreFetches() == 1; }));
    const auto asked = Service().RequestsTo("/discovery/results");
    // The list's read has no symbol and may come before or after, so the centre's is searched for.
    // The wait above makes certain there is one to find.
    const auto centre =
        std::find_if(asked.begin(), asked.end(), [](const auto& r) { return r.Query.contains("symbol="); });
    // Still Kraken, although the chart is on Binance by now: the run keeps the market it was
    // started with.
    EXPECT_EQ(centre->Query, "symbol=BTCUSD&exchange=Kraken&market=Spot");
}

TEST_F(DiscoveryRunsTest, ChipsAndTheReadoutFollowTheForm) {
    auto window = Window();
    DiscoveryRuns& runs = window->DiscRuns();
    ASSERT_EQ(runs.DepthChips().size(), 2u);
    ASSERT_EQ(runs.ThoroughChips().size(), 3u);
    ASSERT_EQ(runs.BhChips().size(), 3u);
    // The form opens with a largest stop of 20 and a smallest target of 3, and 3 / 20 = 0.15.
    EXPECT_EQ(window->DiscoveryRrReadout->text(), "0.15");
    EXPECT_EQ(window->DiscoveryRrReadout->ForegroundRef().Key(), "AccentRed");
    window->DiscoverySlMax->SetValue(Decimal::FromInteger(4));
    window->DiscoveryTpMin->SetValue(Decimal::FromInteger(4));
    // The test sends the signal itself after setting both fields. One signal is enough, as the
    // readout is worked out from both values: 4 / 4 = 1.00.
    emit window->DiscoverySlMax->ValueChanged();
    EXPECT_EQ(window->DiscoveryRrReadout->text(), "1.00");
    EXPECT_EQ(window->DiscoveryRrReadout->ForegroundRef().Key(), "AccentGreen");

    QTest::mouseClick(runs.DepthChips()[0].first, Qt::LeftButton);
    QTest::mouseClick(runs.ThoroughChips()[0].first, Qt::LeftButton);
    EXPECT_EQ(runs.SelectedDepth(), 1);
    EXPECT_EQ(runs.SelectedThoroughness(), DiscoveryThoroughness::Quick);
    const DiscoveryRunRequest request = runs.BuildDiscoveryRequest();
    EXPECT_EQ(request.MaxEntryConditions, 1);
    EXPECT_EQ(request.Thoroughness, DiscoveryThoroughness::Quick);
    EXPECT_EQ(request.StopLossMaxPct, 4);
    QTest::mouseClick(runs.BhChips()[1].first, Qt::LeftButton);
    EXPECT_EQ(window->DiscList().BhFilter(), DiscBhFilter::Return);
    // The sort button's stroke in the brand colour marks that a filter is on.
    EXPECT_EQ(window->DiscoverySortBtn->StrokeKey(), "Brand");
}

}  // namespace
}  // namespace tavlin::testing
