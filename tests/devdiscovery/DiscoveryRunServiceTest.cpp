// The development service's runs over HTTP, with the candles from a loopback API: a run that completes
// and stores its results, the results read back by market and after a restart, a second run refused
// while one goes, cancelling, clearing, and runs that fail.
#include "devdiscovery/runs/DiscoveryRunService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

#include "api_contracts/registry/ApiJsonContext.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "tests/devdiscovery/ServiceRequest.h"
#include "tests/devdiscovery/search/DiscoveryCandles.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::devdiscovery {
namespace {

using devserver::ScriptedResponse;
using tavlin::testing::TestServer;

// Runs the service on one loopback server while a second one plays the candle API, so a test can
// script the candles and count the requests for them. A test calls Make, posts a RunBody through
// Start, and follows the returned id with AwaitEnd, which polls the status until the run leaves
// Running. Results then reads back what was stored. The data folder belongs to the fixture and
// outlives any one service, which is what lets a test start a second service on the same files.
std::string Text(const QByteArray& bytes) { return bytes.toStdString(); }

struct WithApplication {
    WithApplication() { tavlin::testing::EnsureCoreApplication(); }
};

// The private base is constructed before the members, so the application object is there when the
// two servers start.
class RunService : public ::testing::Test, private WithApplication {
protected:
    void SetUp() override {
        // One route answers whatever market or timeframe is asked for, so runs differ by their
        // request and not by their candles.
        const std::string candles = ApiJsonContext::Write(testing::WaveCandles(900));
        api_.Route("GET", "/api/candles/historical")
            .Respond(ScriptedResponse::Json(QByteArray::fromStdString(candles)));
    }
    // The service is the caller's to own. It is attached to service_, and as a local of the test
    // it is gone before the fixture's servers are.
    std::unique_ptr<DiscoveryRunService> Make() {
        DiscoveryRunService::Settings settings;
        settings.ApiBase = api_.BaseUrl();
        settings.DataFolder = data_.filePath("service");
        settings.Workers = 2;
        settings.CandleTimeLimit = std::chrono::milliseconds(800);
        return std::make_unique<DiscoveryRunService>(service_, settings);
    }
    QUrl Url(const QString& pathAndQuery) const { return QUrl(service_.BaseUrl() + pathAndQuery); }
    // Quick with one entry condition keeps runs short: 40 candidates. topN caps how many of them
    // are stored.
    static QByteArray RunBody(const char* symbol, const char* timeframe, int topN = 5) {
        DiscoveryRunRequest request;
        request.Symbol = symbol;
        request.Timeframe = timeframe;
        request.Thoroughness = DiscoveryThoroughness::Quick;
        request.MaxEntryConditions = 1;
        request.TopN = topN;
        return QByteArray::fromStdString(DiscoveryJsonContext::Default().Write(request));
    }
    // Gives an empty string when the answer holds no runId. The check is an EXPECT because gtest's
    // ASSERT macros need a function returning void, so callers test the id themselves.
    std::string Start(const QByteArray& body) {
        const Answer started = Send("POST", Url("/discovery/run"), body);
        EXPECT_EQ(started.Status, 200) << Text(started.Body);
        const auto value = DiscoveryJsonContext::Default().Read<json::Json>(Text(started.Body));
        return value.is_object() && value.contains("runId") ? value["runId"].get<std::string>() : std::string();
    }
    DiscoveryStatusDto Status(const std::string& runId) {
        const Answer answer = Send("GET", Url(QString::fromStdString("/discovery/status?runId=" + runId)));
        EXPECT_EQ(answer.Status, 200);
        return DiscoveryJsonContext::Default().Read<DiscoveryStatusDto>(Text(answer.Body));
    }
    // Gives up after 60 seconds and returns the last status, still Running, so a stuck run shows
    // up in the caller's check of the state and does not hang the test.
    DiscoveryStatusDto AwaitEnd(const std::string& runId) {
        QElapsedTimer clock;
        clock.start();
        DiscoveryStatusDto status = Status(runId);
        while (status.State == DiscoveryRunState::Running && clock.elapsed() < 60'000) {
            QEventLoop().processEvents(QEventLoop::AllEvents, 20);
            status = Status(runId);
        }
        return status;
    }
    // The query is appended as it stands and must bring its own question mark.
    std::vector<DiscoveryResultDto> Results(const QString& query = {}) {
        const Answer answer = Send("GET", Url("/discovery/results" + query));
        EXPECT_EQ(answer.Status, 200);
        return DiscoveryJsonContext::Default().Read<std::vector<DiscoveryResultDto>>(Text(answer.Body));
    }

    QTemporaryDir data_;
    TestServer api_;
    TestServer service_;
};

TEST_F(RunService, ARunCompletesStoresItsResultsAndAnotherRunReplacesThem) {
    auto runs = Make();
    // An id that is not known is a 404, while leaving the id out is a valid question even before
    // the first run.
    EXPECT_EQ(Send("GET", Url("/discovery/status?runId=none-such")).Status, 404);
    EXPECT_EQ(Send("GET", Url("/discovery/status")).Status, 200);  // no run yet: Idle

    const std::string id = Start(RunBody("BTCUSDT", "1h"));
    ASSERT_FALSE(id.empty());
    const DiscoveryStatusDto done = AwaitEnd(id);
    EXPECT_EQ(done.State, DiscoveryRunState::Completed) << done.Message.value_or("");
    // 10 single conditions × 2 stop-losses × 2 take-profits = 40; the 5 results below are
    // RunBody's default topN.
    EXPECT_EQ(done.EvaluationsTotal, 40);
    EXPECT_EQ(done.EvaluationsDone, 40);
    EXPECT_EQ(done.ResultCount, 5);
    EXPECT_EQ(done.Symbol, "BTCUSDT");
    EXPECT_TRUE(done.StartedAtUtc && done.FinishedAtUtc);
    // The candles came from the API for the run's market, as the chart would load them.
    const auto asked = api_.RequestsTo("/api/candles/historical");
    // A single request covers the whole run: the 40 evaluations share one load of candles.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Query.contains("exchange=binance")) << asked[0].Query.toStdString();
    EXPECT_TRUE(asked[0].Query.contains("symbol=BTCUSDT"));
    EXPECT_TRUE(asked[0].Query.contains("timeframe=1h"));

    // Kept for the comparison with the repeated run further down.
    const auto first = Results();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0].RunId, id);
    EXPECT_EQ(first[0].Rank, 1);
    EXPECT_EQ(Results("?symbol=BTCUSDT&exchange=Binance&market=Spot").size(), 5u);
    EXPECT_TRUE(Results("?symbol=ETHUSDT&exchange=Binance&market=Spot").empty());
    EXPECT_TRUE(Results("?symbol=BTCUSDT&exchange=Kraken&market=Spot").empty());

    // Another timeframe adds to the market; the same timeframe again replaces its earlier run's results,
    // with the same strategies.
    AwaitEnd(Start(RunBody("BTCUSDT", "4h", 3)));
    // 5 results for 1h and 3 for 4h.
    EXPECT_EQ(Results().size(), 8u);
    const std::string again = Start(RunBody("BTCUSDT", "1h"));
    AwaitEnd(again);
    // The lower-case symbol finds the same market. The total stays 8, since 5 new hourly results
    // took the place of 5 old ones and the 4h ones were left alone.
    const auto replaced = Results("?symbol=btcusdt&exchange=Binance&market=Spot");
    ASSERT_EQ(replaced.size(), 8u);
    std::vector<DiscoveryResultDto> hourly;
    for (const auto& r : replaced) {
        if (r.Timeframe == "1h") hourly.push_back(r);
    }
    ASSERT_EQ(hourly.size(), 5u);
    for (std::size_t i = 0; i < hourly.size(); ++i) {
        // The run id is the new one, while the Id checked below is unchanged: a result's Id
        // follows from what was found and not from the run that found it.
        EXPECT_EQ(hourly[i].RunId, again);
        EXPECT_EQ(hourly[i].SummaryText, first[i].SummaryText);
        EXPECT_EQ(hourly[i].OutOfSampleScore, first[i].OutOfSampleScore);
        EXPECT_EQ(hourly[i].Id, first[i].Id);
    }

    // A restarted service reads what was stored.
    runs.reset();
    TestServer other;
    // ApiBase is left unset, so these results can only come from the files. They are asked for
    // directly and not over HTTP, with no symbol to filter by.
    DiscoveryRunService::Settings settings;
    settings.DataFolder = data_.filePath("service");
    DiscoveryRunService restarted(other, settings);
    EXPECT_EQ(restarted.Results(std::nullopt, TavlinExchange::Binance, TavlinMarket::Spot).size(), 8u);
}

TEST_F(RunService, ASecondRunIsRefusedWhileOneGoesAndCancellingEndsIt) {
    // Candles that never arrive hold the run in its loading step, which gives the test time to
    // look at it and to ask for a second one.
    api_.Route("GET", "/api/candles/historical").Respond(ScriptedResponse::Hanging());
    auto runs = Make();
    const std::string id = Start(RunBody("BTCUSDT", "1h"));
    EXPECT_EQ(Status(id).State, DiscoveryRunState::Running);
    EXPECT_EQ(Status(id).Message, "Loading candles…");
    const Answer busy = Send("POST", Url("/discovery/run"), RunBody("ETHUSDT", "1h"));
    EXPECT_EQ(busy.Status, 409);
    EXPECT_TRUE(busy.Body.contains(DiscoveryRunService::BusyText));

    // Without a runId the cancel applies to the run that is going.
    EXPECT_EQ(Send("POST", Url("/discovery/cancel")).Body, "{\"canceled\":true}");
    // The run may still be winding down when the cancel is answered, so its end is waited for.
    const DiscoveryStatusDto ended = AwaitEnd(id);
    EXPECT_EQ(ended.State, DiscoveryRunState::Canceled);
    EXPECT_TRUE(Results().empty());
    // Cancelling a run that has already ended is not an error; the answer just says that nothing
    // was cancelled.
    EXPECT_EQ(Send("POST", Url(QString::fromStdString("/discovery/cancel?runId=" + id))).Body, "{\"canceled\":false}");
    api_.ReleaseHangingConnections();
}

TEST_F(RunService, RunsFailWithTheReasonAndClearingRemovesOneMarket) {
    auto runs = Make();
    AwaitEnd(Start(RunBody("BTCUSDT", "1h", 2)));
    AwaitEnd(Start(RunBody("ETHUSDT", "1h", 2)));
    ASSERT_EQ(Results().size(), 4u);

    // Clearing needs a market. Without one it is refused and removes nothing, as the counts that
    // follow show.
    EXPECT_EQ(Send("POST", Url("/discovery/results/clear")).Status, 400);
    const Answer cleared = Send("POST", Url("/discovery/results/clear?symbol=BTCUSDT&exchange=Binance&market=Spot"));
    EXPECT_EQ(cleared.Status, 200);
    EXPECT_EQ(cleared.Body, "{\"removed\":2}");
    const auto left = Results();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].Symbol, "ETHUSDT");
    // The cleared market leaves no file behind, so it cannot come back at a restart.
    EXPECT_EQ(QDir(data_.filePath("service/results")).entryList(QDir::Files).size(), 1);

    // Too few candles, and an API that refuses.
    api_.Route("GET", "/api/candles/historical").Respond(ScriptedResponse::Json("[]"));
    const DiscoveryStatusDto few = AwaitEnd(Start(RunBody("BTCUSDT", "1h")));
    EXPECT_EQ(few.State, DiscoveryRunState::Failed);
    EXPECT_TRUE(few.Message && few.Message->find("Too few candles") != std::string::npos) << few.Message.value_or("");
    api_.Route("GET", "/api/candles/historical").Respond(ScriptedResponse::Error(500, "down"));
    const DiscoveryStatusDto refused = AwaitEnd(Start(RunBody("BTCUSDT", "1h")));
    EXPECT_EQ(refused.State, DiscoveryRunState::Failed);
    // The message carries the status code, not the body "down" the API sent with it.
    EXPECT_EQ(refused.Message, "The API answered 500 for candles.");

    // Both bodies are refused in the answer to the request itself, unlike the failures above,
    // which are accepted first and reported in the run's status.
    EXPECT_EQ(Send("POST", Url("/discovery/run"), "{not json").Status, 400);
    EXPECT_EQ(Send("POST", Url("/discovery/run"), "{\"symbol\":\"\"}").Status, 400);
}

}  // namespace
}  // namespace tavlin::devdiscovery
