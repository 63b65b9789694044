// The development service's background worker over HTTP, with the candles from a loopback API: the scan
// set and the switch, a pass that scans each due market on each timeframe once, the state read back after
// a restart, a user's run going first, and requests it refuses.
#include "devdiscovery/worker/DiscoveryWorkerService.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "api_contracts/registry/ApiJsonContext.h"
#include "devdiscovery/runs/DiscoveryRunService.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "tests/devdiscovery/ServiceRequest.h"
#include "tests/devdiscovery/search/DiscoveryCandles.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::devdiscovery {
namespace {

using devserver::ScriptedResponse;
using tavlin::testing::TestServer;

// Watches the background worker from outside, by polling its status and counting the candle
// requests that reach a loopback API. Tests send a ScanSet, turn the switch on, and use WaitFor to
// process events until the status shows the expected leaderboards. Make tears down and rebuilds
// the service, the runs and the worker over the same data folder and API, so calling it twice is a
// restart whose request counts carry on. WaitFor checks its condition once more after the
// deadline, and that last check is its result.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 60'000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) QEventLoop().processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Ids are numbered from 1 in list order, so a longer list with the same beginning keeps the
// earlier markets' ids: BTCUSDT stays 1 and ETHUSDT stays 2 when SOLUSDT is added as 3.
QByteArray ScanSet(const std::vector<const char*>& symbols) {
    std::vector<DiscoveryScanTarget> targets;
    std::int32_t id = 1;
    for (const char* symbol : symbols) {
        DiscoveryScanTarget target;
        target.TickerId = id++;
        target.Symbol = symbol;
        targets.push_back(target);
    }
    return QByteArray::fromStdString(DiscoveryJsonContext::Default().Write(targets));
}

// The application comes before the loopback servers, which need it from their start.
struct WithApplication {
    WithApplication() { tavlin::testing::EnsureCoreApplication(); }
};

// WithApplication is a base and not a member so that it is constructed before api_.
class WorkerService : public ::testing::Test, private WithApplication {
protected:
    void SetUp() override {
        const std::string candles = ApiJsonContext::Write(testing::WaveCandles(900));
        // Kept as a member so that a test can copy it and change only how it is delivered.
        candles_ = ScriptedResponse::Json(QByteArray::fromStdString(candles));
        api_.Route("GET", "/api/candles/historical").Respond(candles_);
    }
    void Make() {
        // The worker refers to the runs, and both are attached to the server, so they go in that
        // order before service_ is replaced.
        worker_.reset();
        runs_.reset();
        // The new server has its own address. Url reads it at the time of the call, so addresses
        // made before a second Make must not be reused.
        service_ = std::make_unique<TestServer>();
        DiscoveryRunService::Settings settings;
        settings.ApiBase = api_.BaseUrl();
        settings.DataFolder = data_.filePath("service");
        settings.Workers = 2;
        runs_ = std::make_unique<DiscoveryRunService>(*service_, settings);
        DiscoveryWorkerService::Settings worker;
        // Two timeframes, so the tests expect two leaderboards and two candle requests for each
        // market that can be scanned.
        worker.Timeframes = {"1h", "4h"};
        worker.Pause = std::chrono::milliseconds(50);
        worker_ = std::make_unique<DiscoveryWorkerService>(*service_, *runs_, worker);
    }
    // Takes the worker down before the runs it uses, and both while the servers still stand.
    void TearDown() override {
        worker_.reset();
        runs_.reset();
    }
    QUrl Url(const QString& pathAndQuery) const { return QUrl(service_->BaseUrl() + pathAndQuery); }
    // Reading the worker and setting its switch answer with the same status document, so both go
    // through here.
    DiscoveryWorkerStatusDto Read(const Answer& answer) {
        EXPECT_EQ(answer.Status, 200) << answer.Body.toStdString();
        return DiscoveryJsonContext::Default().Read<DiscoveryWorkerStatusDto>(answer.Body.toStdString());
    }
    DiscoveryWorkerStatusDto Status() { return Read(Send("GET", Url("/discovery/worker"))); }

    QTemporaryDir data_;
    TestServer api_;
    ScriptedResponse candles_;
    std::unique_ptr<TestServer> service_;
    std::unique_ptr<DiscoveryRunService> runs_;
    std::unique_ptr<DiscoveryWorkerService> worker_;
};

TEST_F(WorkerService, APassScansEachDueMarketOnEachTimeframeOnceAndKeepsItsState) {
    Make();
    DiscoveryWorkerStatusDto status = Status();
    EXPECT_FALSE(status.Enabled);
    EXPECT_EQ(status.TargetCount, 0);
    EXPECT_FALSE(status.LastActivityUtc);

    EXPECT_EQ(Send("POST", Url("/discovery/scan-set"), ScanSet({"BTCUSDT", "ETHUSDT"})).Status, 200);
    EXPECT_EQ(Status().TargetCount, 2);
    // Off: nothing is scanned.
    QEventLoop().processEvents(QEventLoop::AllEvents, 300);
    EXPECT_TRUE(api_.RequestsTo("/api/candles/historical").empty());

    status = Read(Send("POST", Url("/discovery/worker?enabled=true")));
    EXPECT_TRUE(status.Enabled);
    // The pass starts with the first market of the set on the first timeframe.
    EXPECT_EQ(status.NextDuePair, "BTCUSDT 1h");
    // 2 markets × 2 timeframes = 4 leaderboards. Waiting for NextDuePair to be empty as well makes
    // sure the pass is over and not just counted.
    ASSERT_TRUE(WaitFor([&] {
        const DiscoveryWorkerStatusDto now = Status();
        return now.LeaderboardCount == 4 && !now.NextDuePair;
    })) << Status().Message.value_or("");
    status = Status();
    EXPECT_TRUE(status.LastActivityUtc);
    EXPECT_EQ(status.LastScannedPair, "ETHUSDT 4h");
    EXPECT_FALSE(status.NextDuePair);
    // One market at a time, each timeframe once; nothing is due again within the week.
    QEventLoop().processEvents(QEventLoop::AllEvents, 300);
    const auto asked = api_.RequestsTo("/api/candles/historical");
    // 2 markets × 2 timeframes again: a fifth request would mean that a pair was scanned twice.
    ASSERT_EQ(asked.size(), 4u);
    // The next market's candles load while one is searched: the requests of neighbours may swap.
    std::multiset<std::string> pairs;
    for (const auto& request : asked) {
        const QUrlQuery query(QString::fromUtf8(request.Query));
        pairs.insert((query.queryItemValue("symbol") + " " + query.queryItemValue("timeframe")).toStdString());
    }
    // A multiset keeps duplicates, so a pair asked for twice in place of another would show here
    // although the total is right.
    EXPECT_EQ(pairs, (std::multiset<std::string>{"BTCUSDT 1h", "BTCUSDT 4h", "ETHUSDT 1h", "ETHUSDT 4h"}));
    EXPECT_FALSE(runs_->Results(std::string("BTCUSDT"), TavlinExchange::Binance, TavlinMarket::Spot).empty());

    // A restart reads back the set, the switch and what was scanned: nothing is scanned again.
    Make();
    status = Status();
    EXPECT_TRUE(status.Enabled);
    EXPECT_EQ(status.TargetCount, 2);
    EXPECT_TRUE(status.LastActivityUtc);
    QEventLoop().processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(api_.RequestsTo("/api/candles/historical").size(), 4u);
    // A new market in the set is due at once.
    EXPECT_EQ(Send("POST", Url("/discovery/scan-set"), ScanSet({"BTCUSDT", "ETHUSDT", "SOLUSDT"})).Status, 200);
    // 3 markets × 2 timeframes = 6, of which four were stored before the restart and two are new.
    ASSERT_TRUE(WaitFor([&] { return Status().LeaderboardCount == 6; }));
    EXPECT_FALSE(Read(Send("POST", Url("/discovery/worker?enabled=false"))).Enabled);
}

TEST_F(WorkerService, AUsersRunGoesFirst) {
    Make();
    ScriptedResponse slow = candles_;
    // The delay keeps the user's run busy loading while the scan set and the switch are sent.
    // RespondOnce spends it on the first request, and later ones get the prompt answer from SetUp.
    slow.Delay = std::chrono::milliseconds(800);
    api_.Route("GET", "/api/candles/historical").RespondOnce(slow);
    DiscoveryRunRequest run;
    run.Symbol = "ADAUSDT";
    run.Thoroughness = DiscoveryThoroughness::Quick;
    ASSERT_EQ(Send("POST", Url("/discovery/run"), QByteArray::fromStdString(DiscoveryJsonContext::Default().Write(run)))
                  .Status,
              200);
    EXPECT_EQ(Send("POST", Url("/discovery/scan-set"), ScanSet({"BTCUSDT"})).Status, 200);
    EXPECT_EQ(Send("POST", Url("/discovery/worker?enabled=true")).Status, 200);
    // One market on two timeframes. The user's run is for another market and is not counted here.
    ASSERT_TRUE(WaitFor([&] { return Status().LeaderboardCount == 2; })) << Status().Message.value_or("");
    const auto asked = api_.RequestsTo("/api/candles/historical");
    // One request for the user's run and two for the worker. The user's has to be the first.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_TRUE(asked[0].Query.contains("symbol=ADAUSDT"));
    EXPECT_FALSE(runs_->RunGoing());
}

// A market the pass cannot scan (too few candles) is reported, waits its week and holds nothing up.
TEST_F(WorkerService, AMarketThatCannotBeScannedIsReportedAndHoldsNothingUp) {
    Make();
    const ScriptedResponse few =
        ScriptedResponse::Json(QByteArray::fromStdString(ApiJsonContext::Write(testing::WaveCandles(50))));
    // One short answer for 1h and one for 4h; requests after these two get the 900 candles again.
    api_.Route("GET", "/api/candles/historical").RespondOnce(few);
    api_.Route("GET", "/api/candles/historical").RespondOnce(few);
    EXPECT_EQ(Send("POST", Url("/discovery/scan-set"), ScanSet({"BTCUSDT"})).Status, 200);
    EXPECT_EQ(Send("POST", Url("/discovery/worker?enabled=true")).Status, 200);
    // The leaderboard count stays at 0 here and cannot be waited for. An empty NextDuePair says
    // that both timeframes were tried.
    ASSERT_TRUE(WaitFor([&] { return !Status().NextDuePair; }));
    DiscoveryWorkerStatusDto status = Status();
    // The later failure is the one shown: 1h failed the same way before it.
    EXPECT_EQ(status.Message, "BTCUSDT 4h: Too few candles to search: 50 (at least 120 are needed).");
    EXPECT_EQ(status.LeaderboardCount, 0);
    // Failed scans do not count as activity.
    EXPECT_FALSE(status.LastActivityUtc);

    EXPECT_EQ(Send("POST", Url("/discovery/scan-set"), ScanSet({"BTCUSDT", "ETHUSDT"})).Status, 200);
    // Both leaderboards are ETHUSDT's: BTCUSDT is still in the set but is not tried again,
    // although the API would now answer with enough candles.
    ASSERT_TRUE(WaitFor([&] { return Status().LeaderboardCount == 2; })) << Status().Message.value_or("");
    status = Status();
    EXPECT_EQ(status.LastScannedPair, "ETHUSDT 4h");
    // A scan that succeeds clears the message of the earlier failure.
    EXPECT_FALSE(status.Message);
    // Two short answers for BTCUSDT and two full ones for ETHUSDT.
    EXPECT_EQ(api_.RequestsTo("/api/candles/historical").size(), 4u);
}

TEST_F(WorkerService, RefusesWhatItCannotRead) {
    Make();
    struct Case {
        const char* Name;
        const char* Target;
        QByteArray Body;
    };
    // Each list entry gives a name for the failure trace, a target and a body. The switch is read
    // from the query, so its two cases send no body.
    const Case cases[] = {
        {"a scan set that is not an array", "/discovery/scan-set", R"({"tickerId":1})"},
        {"a scan set that is not JSON", "/discovery/scan-set", "not json"},
        {"no switch value", "/discovery/worker", {}},
        {"a switch value that is not true or false", "/discovery/worker?enabled=yes", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Send("POST", Url(c.Target), c.Body).Status, 400);
    }
    // The refusals must leave no trace: the worker is still off and its set still empty.
    EXPECT_FALSE(Status().Enabled);
    EXPECT_EQ(Status().TargetCount, 0);
}

}  // namespace
}  // namespace tavlin::devdiscovery
