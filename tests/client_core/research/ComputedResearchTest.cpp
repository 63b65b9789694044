/*
 * Runs research jobs end to end: the real API and job clients submit over HTTP to a development
 * server inside the test process, which computes the results with the backtesting engine. A test
 * loads candles from that server, builds a request from them, awaits the job and then repeats the
 * computation locally on the same candles to compare the figures. Job updates reach the client
 * through the fixture's fake user hub. The server's job history is checked as a second witness,
 * for the status, the summary and the request as it was sent.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "../monitors/MonitorFakes.h"
#include "api_contracts/research/requests/ConditionSearchJobRequest.h"
#include "api_contracts/research/requests/OptimizationJobRequest.h"
#include "api_contracts/research/requests/WalkForwardJobRequest.h"
#include "api_contracts/research/results/ConditionSearchJobResult.h"
#include "api_contracts/research/results/OptimizationJobResult.h"
#include "api_contracts/research/results/WalkForwardJobResult.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/ConditionGroupOR.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "client_core/api/TavlinApiService.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/http/ApiHttpHandler.h"
#include "client_core/http/HttpMessageHandler.h"
#include "client_core/research/ResearchJobClient.h"
#include "client_core/research/ResearchJobException.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/research/ConditionCandidates.h"
#include "devserver/routes/ComputedResearchRoutes.h"
#include "tavlin_testing/ErrorMessage.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// Signs every request in with one access token, as the session's header handler would.
class BearerHandler final : public DelegatingHandler {
public:
    BearerHandler(QByteArray token, std::shared_ptr<HttpMessageHandler> inner)
        : DelegatingHandler(std::move(inner)), token_(std::move(token)) {}
    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token cancel) override {
        request.Headers.Set("Authorization", "Bearer " + token_);
        return DelegatingHandler::SendAsync(std::move(request), std::move(cancel));
    }

private:
    QByteArray token_;
};

// Logs in with the server's development account through a plain network manager, because the API
// client cannot be built before the token exists. A failed login ends as an empty token: an answer
// that is not JSON gives an empty object, and its missing value converts to an empty string. The
// fixture checks for that.
QByteArray SignIn(const QString& base) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(base + "/api/auth/login"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body{{"email", devserver::DevServer::DevAccountEmail},
                           {"password", devserver::DevServer::DevAccountPassword}};
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    // Qt emits finished from the event loop, so connecting after the post misses nothing.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    // The caller owns the reply. Once exec has returned, no handler of its signal is running any
    // more, so it can be deleted directly.
    delete reply;
    return QJsonDocument::fromJson(answer).object().value("accessToken").toString().toUtf8();
}

// Lets undefined and infinite figures match: NaN equals NaN, and infinities must agree in sign.
// Finite values may differ by 1e-12 relative to b, or by 1e-12 outright while b is below 1 in
// size; for b = 250 the allowed gap is 2.5e-10. The special cases come first because infinity
// minus infinity is NaN, and a comparison with NaN is false.
bool SameFigure(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b)) return a == b;
    return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b));
}

// The development server computing research in-process, and the real API and research-job clients
// signed in to it. The server's announcements reach the client as user-hub pushes, and the client's
// own polls are an hour apart: a run ends only through the pushes of its progress.
class ComputedResearchTest : public ::testing::Test {
protected:
    ComputedResearchTest() {
        // Qt's networking and timers need an application object, so this comes before the server
        // and the sign-in.
        EnsureCoreApplication();
        devserver::DevServerSettings settings;
        // The system picks a free port, and the tests learn it from BaseUrl, so no fixed port has
        // to be free.
        settings.Port = 0;
        settings.BothLoopbackFamilies = false;
        settings.FeedInterval = 0ms;
        settings.RequestLogCapacity = 64;
        server = std::make_unique<devserver::DevServer>(settings);
        // The order is fixed from here on: the server must be running to give a token, the token
        // is needed for the API client, and the job client is built on that.
        const QByteArray token = SignIn(server->BaseUrl());
        EXPECT_FALSE(token.isEmpty());
        auto apiSettings = std::make_shared<TavlinApiSettings>();
        apiSettings->BaseUrl = server->BaseUrl().toStdString();
        // The bearer handler wraps the HTTP handler, so requests sent through this client carry
        // the token before they go out.
        api = std::make_shared<TavlinApiService>(
            HttpClient(std::make_shared<BearerHandler>(token, ApiHttpHandler::Create())), apiSettings, Logger());
        client = std::make_unique<ResearchJobClient>(api, hub, 1h);
        server->ComputedResearch()->OnPush([this](const QByteArray& id, const std::string&) {
            const Uuid job = *Uuid::TryParseExact(id.toStdString());
            hub.ResearchJobUpdated.Raise(job);
            // Counts the server's own announcements; the repeat raised by the timer below is not
            // included.
            ++pushes;
            // A job that fails at once can announce itself before the client has read the answer to
            // its submission, and the client only listens for a job it knows. The client would look
            // again at its next poll; with polls an hour apart, the hub says it once more shortly after.
            QTimer::singleShot(100, &pushContext, [this, job] { hub.ResearchJobUpdated.Raise(job); });
        });
    }

    // The chart's candles: the latest finished hours of the market as the program loads them.
    std::vector<CandleDto> ChartCandles(int count) {
        // Asks for one candle more than wanted, because the newest hour may still be open and is
        // then dropped. The result can differ from count, so callers work with the size they get.
        auto load = api->GetHistoricalCandlesAsync(TavlinExchange::Binance, "BTCUSDT", TavlinTimeframe::OneHour(),
                                                   TavlinMarket::Spot, count + 1);
        std::vector<CandleDto> candles = RunTask(std::move(load));
        while (!candles.empty() && !candles.back().IsFinalized()) candles.pop_back();
        return candles;
    }

    // The request the window sends for a sweep over the candles.
    // The first starter strategy that trades on the candles (the first one when none does).
    static const Strategy& TradingStrategy(const std::vector<CandleDto>& candles) {
        // Returns a reference to a shared strategy, so callers copy it before they change a
        // stop-loss. The tests call this again for their local runs and rely on getting the
        // strategy that went into the request, which holds as long as they pass the same candles.
        for (const StarterStrategy& starter : StarterStrategies::All()) {
            if (!Backtest(candles).Run(*starter.Strategy).Trades().empty()) return *starter.Strategy;
        }
        return *StarterStrategies::All().front().Strategy;
    }

    static std::shared_ptr<OptimizationJobRequest> Sweep(const std::vector<CandleDto>& candles,
                                                         std::vector<OptimizationParameterDto> parameters) {
        auto request = std::make_shared<OptimizationJobRequest>();
        request->Parameters = std::move(parameters);
        request->Target = "TotalReturn";
        // The strategy travels as JSON text inside the request, so a job also exercises the
        // writing and reading of strategies.
        request->StrategyJson = Strategy::WriteStrategyJson(TradingStrategy(candles));
        request->Exchange = "binance";
        request->Symbol = "BTCUSDT";
        request->Market = "Spot";
        request->Timeframe = "1h";
        // Both ends are open times and both candles belong to the window: the server reports as
        // many candles as the vector holds.
        request->WindowStart = candles.front().OpenTime();
        request->WindowEnd = candles.back().OpenTime();
        return request;
    }

    // Builds one axis of the grid with both ends included: 1 to 20 by 1 makes 20 values. The
    // numbers are percentages, whereas a Strategy stores fractions, so 5 here corresponds to 0.05
    // there.
    static OptimizationParameterDto Param(const char* name, double min, double max, double step) {
        OptimizationParameterDto parameter;
        parameter.Name = name;
        parameter.Min = min;
        parameter.Max = max;
        parameter.Step = step;
        return parameter;
    }

    // Submits a sweep and blocks until it has ended. A refused or failed job leaves as a
    // ResearchJobException and a cancelled one as an OperationCanceledError, which is what the
    // tests catch.
    OptimizationJobResult Run(std::shared_ptr<OptimizationJobRequest> request, ResearchProgress progress = {},
                              std::stop_token cancel = {}) {
        auto run = client->RunAsync<OptimizationJobResult>("optimization", std::move(request), std::move(progress),
                                                           std::move(cancel));
        return RunTask(std::move(run), 120s);
    }

    std::vector<ResearchJobDto> History() { return RunTask(api->GetResearchHistoryAsync()).value(); }

    std::unique_ptr<devserver::DevServer> server;
    std::shared_ptr<ITavlinApiService> api;
    FakeUserHub hub;
    QObject pushContext;  // ends the repeated pushes still waiting with the test
    // Declared after the API and the hub it was built with, so it is destroyed before them.
    std::unique_ptr<ResearchJobClient> client;
    int pushes = 0;
};

TEST_F(ComputedResearchTest, TheDefaultSweepRunsTheEngineOncePerStopLossOnTheChartsCandles) {
    const std::vector<CandleDto> candles = ChartCandles(1000);
    // A lower bound and not an exact size, since dropping an unfinished hour changes the count.
    ASSERT_GT(candles.size(), 900u);
    std::vector<double> progress;
    const OptimizationJobResult result =
        Run(Sweep(candles, {Param("StopLossPct", 1, 20, 1)}), [&](double p) { progress.push_back(p); });

    // What the window sent, as the server received it.
    const auto submissions = server->Http().RequestsTo("/api/research/optimization");
    // One request carries the whole sweep; the grid is expanded on the server and not by the
    // client.
    ASSERT_EQ(submissions.size(), 1u);
    const std::string body = submissions[0].Body.toStdString();
    // The search is on the raw text, so it also pins the order of the fields and the short number
    // form, 1 and not 1.0.
    EXPECT_NE(body.find(R"("parameters":[{"name":"StopLossPct","min":1,"max":20,"step":1}])"), std::string::npos);
    EXPECT_NE(body.find(R"("target":"TotalReturn")"), std::string::npos);
    EXPECT_NE(body.find(R"("exchange":"binance")"), std::string::npos);
    EXPECT_NE(body.find(R"("market":"Spot")"), std::string::npos);

    // One row per stop-loss in grid order, each the figures of a local run on the same candles.
    EXPECT_EQ(result.CandleCount, static_cast<int>(candles.size()));
    ASSERT_EQ(result.Rows->size(), 20u);
    // Shared by the local runs and handed over by pointer, so it is declared first and outlives
    // the Backtest.
    Backtest::PointsCache cache;
    const Backtest backtest(candles, &cache);
    int traded = 0;
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE("stop-loss " + std::to_string(k));
        // The stop-loss of k percent is at index k - 1, because the grid starts at 1 and rises by
        // 1.
        const OptimizationRowDto& row = (*result.Rows)[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(*row.ParameterValues, std::vector<double>{static_cast<double>(k)});
        EXPECT_EQ(*row.FormattedValues, std::vector<std::string>{std::to_string(k) + "%"});
        Strategy strategy = TradingStrategy(candles);
        // Percent becomes a fraction: for k = 5 the engine gets 0.05, while the row reports the
        // value 5 and the text 5%.
        strategy.StopLossPct = k / 100.0;
        const BacktestResult local = backtest.Run(strategy);
        EXPECT_EQ(row.TotalTrades, static_cast<int>(local.Trades().size()));
        EXPECT_TRUE(SameFigure(row.TotalReturn, local.TotalReturn())) << row.TotalReturn << " " << local.TotalReturn();
        EXPECT_TRUE(SameFigure(row.SharpeRatio, local.SharpeRatio()));
        EXPECT_TRUE(SameFigure(row.SortinoRatio, local.SortinoRatio()));
        EXPECT_TRUE(SameFigure(row.CalmarRatio, local.CalmarRatio()));
        EXPECT_TRUE(SameFigure(row.MaxDrawdown, local.MaxDrawdown()));
        EXPECT_TRUE(SameFigure(row.ProfitFactor, local.ProfitFactor()));
        EXPECT_TRUE(SameFigure(row.WinRate, local.WinRate()));
        // The row's figure is the strategy's return less that of buying and holding: a return of
        // 0.12 against 0.20 gives -0.08.
        EXPECT_TRUE(SameFigure(row.AlphaVsBenchmark, local.TotalReturn() - local.BuyHoldReturn()));
        traded += row.TotalTrades;
    }
    EXPECT_GT(traded, 0) << "a sweep without trades would compare nothing";

    // Progress came by pushes and ended at 1.
    ASSERT_FALSE(progress.empty());
    // Compared exactly, because the last report has to be the full 1 and not a sum that comes
    // close to it.
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_GT(pushes, 0);

    // The run history holds the job with its summary, and the request reads back as sent.
    const std::vector<ResearchJobDto> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].Status, "succeeded");
    EXPECT_EQ(history[0].Kind, "optimization");
    // The literal is split on purpose: a hex escape takes in all hex digits that follow, so the
    // digits of 20 would become part of the escape before them.
    EXPECT_EQ(history[0].Summary.value_or(""),
              "StopLossPct 1\xE2\x80\x93"
              "20 \xC2\xB7 objective TotalReturn");
    EXPECT_EQ(history[0].Symbol.value_or(""), "BTCUSDT");
    EXPECT_EQ(history[0].Market.value_or(""), "Spot");
    // Ten minutes leave room for a slow run but still catch a time that is hours off, such as
    // local time taken for UTC.
    EXPECT_LT(std::abs((DateTime::UtcNow() - history[0].CreatedAt).TotalSeconds()), 600);
    const auto sent = RunTask(api->GetResearchRequestAsync<OptimizationJobRequest>(history[0].Id));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->WindowEnd, candles.back().OpenTime());
    EXPECT_EQ(sent->Parameters->size(), 1u);
}

TEST_F(ComputedResearchTest, TwoParametersMakeTheGridInRequestOrder) {
    const std::vector<CandleDto> candles = ChartCandles(200);
    // The first parameter is the outer loop: the stop-loss stays at 2 while the take-profit runs
    // through 1.5, 1.8 and 2.1, then it moves to 3. The step 0.3 has no exact binary form, yet the
    // end value 2.1 must be included and the texts must show no rounding noise.
    const OptimizationJobResult result =
        Run(Sweep(candles, {Param("StopLossPct", 2, 3, 1), Param("TakeProfitPct", 1.5, 2.1, 0.3)}));
    std::vector<std::vector<std::string>> formatted;
    for (const auto& row : *result.Rows) formatted.push_back(*row.FormattedValues);
    EXPECT_EQ(formatted,
              (std::vector<std::vector<std::string>>{
                  {"2%", "1.5%"}, {"2%", "1.8%"}, {"2%", "2.1%"}, {"3%", "1.5%"}, {"3%", "1.8%"}, {"3%", "2.1%"}}));
    EXPECT_EQ(History()[0].Summary.value_or(""),
              "StopLossPct 2\xE2\x80\x93"
              "3 \xC3\x97 TakeProfitPct 1.5\xE2\x80\x93"
              "2.1 \xC2\xB7 objective TotalReturn");
}

TEST_F(ComputedResearchTest, CancelingStopsTheJobBetweenCombinations) {
    const std::vector<CandleDto> candles = ChartCandles(2000);
    std::stop_source stop;
    // This is the largest sweep the server accepts, and over so many candles it should still be
    // running when the cancellation arrives.
    const auto request = Sweep(candles, {Param("StopLossPct", 0.01, 100, 0.01)});  // 10,000 combinations
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] {
                  Run(
                      request,
                      [&](double p) {
                          // Waits for the first progress above 0, so that the job is stopped in
                          // the middle of its work and not before it began.
                          if (p > 0) stop.request_stop();
                      },
                      stop.get_token());
              }),
              "The operation was canceled.");
    // Stopping only the client would leave the server computing. The DELETE request carries the
    // cancellation over, and it must be sent once.
    const auto deletes = [&] {
        int n = 0;
        for (const auto& r : server->Http().Requests()) n += r.Method == "DELETE" ? 1 : 0;
        return n;
    };
    EXPECT_EQ(deletes(), 1);
    // The workers stop at their next combination; the job ends canceled, short of the whole sweep.
    ResearchJobDto job;
    // The client gives up before the server's workers have ended, so the history is asked until
    // the status leaves "running". That is at most 2,000 rounds of about 10 ms, some 20 seconds
    // plus the requests. Each pause spins an event loop instead of sleeping, so that Qt events are
    // still handled meanwhile.
    for (int i = 0; i < 2000; ++i) {
        job = History().at(0);
        if (job.Status != "running") break;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The status is spelled with two l's, unlike the exception's message above.
    EXPECT_EQ(job.Status, "cancelled");
    EXPECT_LT(job.Progress, 1.0);
    EXPECT_TRUE(job.FinishedAt.has_value());
}

TEST_F(ComputedResearchTest, AStrategyTheServerCannotReadFailsTheJobWithTheReason) {
    const std::vector<CandleDto> candles = ChartCandles(50);
    auto request = Sweep(candles, {Param("StopLossPct", 1, 5, 1)});
    // The rest of the request is valid, so the server accepts the job and fails it afterwards.
    // That is why it appears in the history as failed, unlike a refused sweep, which leaves no
    // entry.
    request->StrategyJson = "this is no strategy";
    const std::string message = MessageOf<ResearchJobException>([&] { Run(request); });
    // A search that may only match at position 0 tests for a prefix; the reason that follows it is
    // left open.
    EXPECT_EQ(message.rfind("The strategy couldn't be read: ", 0), 0u) << message;
    EXPECT_EQ(History().at(0).Status, "failed");

    auto empty = Sweep(candles, {Param("StopLossPct", 1, 5, 1)});
    // The strategy is readable this time, so the failure comes from the data: the server finds no
    // candles for this symbol.
    empty->Symbol = "NOPEUSDT";
    EXPECT_EQ(MessageOf<ResearchJobException>([&] { Run(empty); }),
              "There are no NOPEUSDT 1h candles in the requested window.");
}

TEST_F(ComputedResearchTest, SweepsTheServerWontRunAreRefusedBeforeAnyWork) {
    const std::vector<CandleDto> candles = ChartCandles(50);
    struct Case {
        std::vector<OptimizationParameterDto> parameters;
        std::string message;
    };
    // The counts follow from ranges with both ends included: 0 to 500 by 0.1 is 5,001 values, and
    // 5,001 times 5,001 is 25,010,001; 101 times 100 is 10,100. A step of 0 would never reach the
    // end of its range, so it is refused before anything is counted out.
    const Case cases[] = {
        {{Param("StopLossPct", 0, 500, 0.1), Param("TakeProfitPct", 0, 500, 0.1)},
         "That sweep has 25,010,001 combinations; the server runs at most 10,000. Narrow the ranges or take larger "
         "steps."},
        {{Param("StopLossPct", 1, 101, 1), Param("TakeProfitPct", 1, 100, 1)},
         "That sweep has 10,100 combinations; the server runs at most 10,000. Narrow the ranges or take larger steps."},
        {{Param("Leverage", 1, 3, 1)},
         "The server can't sweep the parameter \"Leverage\"; it sweeps StopLossPct and TakeProfitPct."},
        {{Param("StopLossPct", 1, 3, 0)}, "The step of StopLossPct must be a number above 0."},
        {{}, "Pick at least one parameter to sweep."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(MessageOf<ResearchJobException>([&] { Run(Sweep(candles, c.parameters)); }), c.message);
    }
    // A refusal creates no job, so nothing is recorded even after all these attempts.
    EXPECT_TRUE(History().empty());
}

// The walk-forward sweeps the first share of the window, picks the best stop-loss by the objective
// and runs it on the rest: both figures are those of local runs on the two parts.
TEST_F(ComputedResearchTest, AWalkForwardTestsTheTrainingWinnerOnTheRestOfTheWindow) {
    const std::vector<CandleDto> candles = ChartCandles(1000);
    const auto sweep = Sweep(candles, {Param("StopLossPct", 1, 10, 1)});
    auto request = std::make_shared<WalkForwardJobRequest>();
    // Assigning through the base reference copies the sweep's part of the request; the objective
    // is then replaced and the training share added.
    static_cast<OptimizationJobRequest&>(*request) = *sweep;
    request->Target = "SharpeRatio";
    request->TrainFraction = 0.7;
    auto run = client->RunAsync<WalkForwardJobResult>("walk-forward", request);
    const WalkForwardJobResult result = RunTask(std::move(run), 120s);

    // The 0.7 split in whole numbers, rounded down and free of floating-point error: 999 candles
    // give 699 for training and 300 for the test.
    const std::size_t trainCount = candles.size() * 7 / 10;
    const std::vector<CandleDto> train(candles.begin(), candles.begin() + static_cast<std::ptrdiff_t>(trainCount));
    const std::vector<CandleDto> test(candles.begin() + static_cast<std::ptrdiff_t>(trainCount), candles.end());
    EXPECT_EQ(result.TrainBarCount, static_cast<int>(train.size()));
    EXPECT_EQ(result.TestBarCount, static_cast<int>(test.size()));
    EXPECT_EQ(result.TrainStart, train.front().OpenTime());
    EXPECT_EQ(result.TrainEnd, train.back().OpenTime());
    EXPECT_EQ(result.TestStart, test.front().OpenTime());
    EXPECT_EQ(result.TestEnd, test.back().OpenTime());
    // The result carries the name for display, not the StopLossPct that was sent.
    EXPECT_EQ(*result.ParameterDisplayNames, std::vector<std::string>{"Stop-Loss"});

    // The winner: the best Sharpe ratio on the training part, the first of equals.
    const Strategy& base = TradingStrategy(candles);
    double bestSharpe = 0;
    int best = 0;
    for (int k = 1; k <= 10; ++k) {
        Strategy strategy = base;
        strategy.StopLossPct = k / 100.0;
        // Runs on the training candles alone, because the choice must not be influenced by the
        // part it is tested on.
        const double sharpe = Backtest(train).Run(strategy).SharpeRatio();
        // While best is 0 nothing has been chosen, so the first candidate is taken even if its
        // ratio is NaN. Later a number replaces a NaN, and only a strictly greater number replaces
        // a number. Ratios of NaN, 0.8, 1.2, 1.2 therefore choose the third.
        if (best == 0 || (!std::isnan(sharpe) && (std::isnan(bestSharpe) || sharpe > bestSharpe))) {
            best = k;
            bestSharpe = sharpe;
        }
    }
    EXPECT_EQ(*result.BestParameterValues, std::vector<double>{static_cast<double>(best)});
    EXPECT_EQ(*result.BestFormattedValues, std::vector<std::string>{std::to_string(best) + "%"});
    EXPECT_TRUE(SameFigure(result.InSample->SharpeRatio, bestSharpe));
    Strategy winner = base;
    winner.StopLossPct = best / 100.0;
    // The winner starts afresh on the test candles: no open position and no earlier candles carry
    // over from the training part.
    const BacktestResult outOfSample = Backtest(test).Run(winner);
    EXPECT_TRUE(SameFigure(result.OutOfSample->TotalReturn, outOfSample.TotalReturn()));
    EXPECT_TRUE(SameFigure(result.OutOfSample->SharpeRatio, outOfSample.SharpeRatio()));
    EXPECT_EQ(result.OutOfSample->TotalTrades, static_cast<int>(outOfSample.Trades().size()));

    // Copied from the request that just succeeded, so the objective is the only reason left to
    // refuse it.
    auto unknown = std::make_shared<WalkForwardJobRequest>(*request);
    unknown->Target = "Luck";
    // The refusal is kept in the task and comes out when it is awaited, so only RunTask has to
    // stand inside MessageOf.
    auto refused = client->RunAsync<WalkForwardJobResult>("walk-forward", unknown);
    EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(std::move(refused)); }),
              "The server doesn't know the objective \"Luck\".");
}

// A condition search runs the strategy once per candidate, the candidate alone in the searched side (one
// group, And for the entry, Or for the exit), the other side as it was: every row's figures are those
// of the local run of that strategy; the rows come ranked by the objective, each candidate once.
TEST_F(ComputedResearchTest, AConditionSearchRunsEveryCandidateInTheSearchedSideOnly) {
    const std::vector<CandleDto> candles = ChartCandles(600);
    const Strategy& base = TradingStrategy(candles);
    const std::vector<devserver::ConditionCandidates::Candidate>& candidates = devserver::ConditionCandidates::All();
    ASSERT_GT(candidates.size(), 100u);
    for (const bool exitSlot : {false, true}) {
        SCOPED_TRACE(exitSlot ? "exit" : "entry");
        const auto sweep = Sweep(candles, {});
        auto request = std::make_shared<ConditionSearchJobRequest>();
        // Only the common base part is copied, which brings the strategy and the window; the
        // sweep's parameter list has no place in this request.
        static_cast<ResearchWindowRequest&>(*request) = *sweep;
        request->Slot = exitSlot ? "Exit" : "entry";  // any letter case
        request->Target = "SharpeRatio";
        auto run = client->RunAsync<ConditionSearchJobResult>("condition-search", request);
        const ConditionSearchJobResult result = RunTask(std::move(run), 120s);
        EXPECT_EQ(result.CandleCount, static_cast<int>(candles.size()));
        ASSERT_EQ(result.Rows->size(), candidates.size());

        std::set<int> seen;
        const Backtest backtest(candles);
        int traded = 0;
        for (std::size_t i = 0; i < result.Rows->size(); ++i) {
            const ConditionSearchRowDto& row = (*result.Rows)[i];
            SCOPED_TRACE(row.DisplayText);
            // The insert reports false for an index seen before. With as many rows as candidates
            // and each index in range, distinct indexes mean that no candidate is left out.
            EXPECT_TRUE(seen.insert(row.CandidateIndex).second);
            // An ASSERT and not an EXPECT, because the index is used for access on the next line.
            ASSERT_LT(static_cast<std::size_t>(row.CandidateIndex), candidates.size());
            const auto& candidate = candidates[static_cast<std::size_t>(row.CandidateIndex)];
            EXPECT_EQ(row.DisplayText, candidate.DisplayText);
            EXPECT_EQ(row.IndicatorName, candidate.IndicatorName);
            // Best Sharpe first; a NaN ranks lowest.
            if (i > 0) {
                const double above = (*result.Rows)[i - 1].SharpeRatio;
                // Equal neighbours are allowed and a NaN may follow anything, but a number may not
                // follow a NaN: 1.4, 0.9, 0.9, NaN passes.
                EXPECT_TRUE(std::isnan(row.SharpeRatio) || (!std::isnan(above) && above >= row.SharpeRatio));
            }
            // Chosen by candidate index and not by row, so the same candidates are sampled
            // wherever they rank. The checks above still cover the skipped rows.
            if (row.CandidateIndex % 9 != 0) continue;  // every ninth candidate against a local run
            Strategy strategy = base;
            std::shared_ptr<IConditionGroup> group;
            if (exitSlot) {
                group = std::make_shared<ConditionGroupOR>();
            } else {
                group = std::make_shared<ConditionGroupAND>();
            }
            // Rebuilt from the row's own JSON, so the local run also shows that the returned
            // condition is the one the server ran.
            group->Add(Condition::FromJson(json::Parse(row.ConditionJson)));
            (exitSlot ? strategy.Exit : strategy.Entry).Groups = {group};
            const BacktestResult local = backtest.Run(strategy);
            // Counts candidates that traded, not their trades.
            traded += local.Trades().empty() ? 0 : 1;
            EXPECT_EQ(row.TotalTrades, static_cast<int>(local.Trades().size()));
            EXPECT_TRUE(SameFigure(row.TotalReturn, local.TotalReturn()));
            EXPECT_TRUE(SameFigure(row.SharpeRatio, local.SharpeRatio()));
            EXPECT_TRUE(SameFigure(row.MaxDrawdown, local.MaxDrawdown()));
            EXPECT_TRUE(SameFigure(row.AlphaVsBenchmark, local.TotalReturn() - local.BuyHoldReturn()));
        }
        EXPECT_GT(traded, 0) << "no candidate traded on the candles";
    }
    const std::vector<ResearchJobDto> history = History();
    ASSERT_FALSE(history.empty());
    // The newest job is at the front. The exit search ran last, so its summary is the one expected
    // here.
    EXPECT_EQ(history.front().Kind, "condition-search");
    EXPECT_EQ(history.front().Summary.value_or(""),
              "Exit slot · " + std::to_string(candidates.size()) + " candidates · objective SharpeRatio");

    struct Refused {
        const char* slot;
        const char* target;
        const char* message;
    };
    // Each case spoils one field and keeps the other valid, so the message can only come from the
    // spoiled one.
    for (const Refused& c :
         {Refused{"Middle", "SharpeRatio", "A condition search fills the entry or the exit, not \"Middle\"."},
          Refused{"Entry", "Luck", "The server doesn't know the objective \"Luck\"."}}) {
        auto request = std::make_shared<ConditionSearchJobRequest>();
        static_cast<ResearchWindowRequest&>(*request) = *Sweep(candles, {});
        request->Slot = c.slot;
        request->Target = c.target;
        auto refused = client->RunAsync<ConditionSearchJobResult>("condition-search", request);
        EXPECT_EQ(MessageOf<ResearchJobException>([&] { RunTask(std::move(refused)); }), c.message);
    }
}

}  // namespace
}  // namespace tavlin::testing
