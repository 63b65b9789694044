// Research jobs over 5,000 hourly candles on the development server, from the submission to the result
// read, as a client sees it (status reads on every push of the user hub's announcement):
// - a sweep of 1,000 stop-loss values, the pool as wide as the machine's cores against one worker;
// - a walk-forward of 400 stop-loss values (goal: under 1 s on all cores), beside the plain sweep of the
//   same 400 values, its reference;
// - a condition search over every candidate (goal: under 1 s on all cores), beside a sweep of as many
//   stop-loss values, the same number of engine runs.
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N for interleaved rounds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "api_contracts/market/CandleDto.h"
#include "backtesting/engine/run/Backtest.h"
#include "backtesting/strategy/model/Strategy.h"
#include "backtesting/strategy/starters/StarterStrategies.h"
#include "core/market/TavlinTimeframe.h"
#include "devserver/DevServer.h"
#include "devserver/market/SyntheticMarket.h"
#include "devserver/research/ConditionCandidates.h"
#include "devserver/routes/ComputedResearchRoutes.h"

namespace tavlin {
namespace {

QCoreApplication& SweepApp() {
    if (QCoreApplication* existing = QCoreApplication::instance()) return *existing;
    static int argc = 1;
    static char name[] = "tavlin-bench-devserver";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

QNetworkAccessManager& Network() {
    static auto* network = new QNetworkAccessManager;
    return *network;
}

QByteArray Call(const QByteArray& method, const QString& url, const QByteArray& body, const QByteArray& token) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply* reply = Network().sendCustomRequest(request, method, body);
    while (!reply->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QByteArray answer = reply->readAll();
    delete reply;
    return answer;
}

// The first starter strategy that trades on the candles, so that every run has positions to follow.
const Strategy& TradingStrategy(const std::vector<CandleDto>& candles) {
    for (const StarterStrategy& starter : StarterStrategies::All()) {
        if (!Backtest(candles).Run(*starter.Strategy).Trades().empty()) return *starter.Strategy;
    }
    throw std::runtime_error("no starter strategy trades on these candles");
}

struct SweepServer {
    std::unique_ptr<devserver::DevServer> Server;
    QByteArray Token;
    QJsonObject Window;  // the strategy, market, window and target of every request
    QByteArray Body;
    bool Pushed = false;
};

// The window's request with the stop-loss from `step` to `max`, by `step`, and other members.
QByteArray BodyOf(const SweepServer& server, double step, double max, const QJsonObject& more = {}) {
    QJsonObject body = server.Window;
    body["parameters"] = QJsonArray{QJsonObject{{"name", "StopLossPct"}, {"min", step}, {"max", max}, {"step", step}}};
    for (auto it = more.begin(); it != more.end(); ++it) body[it.key()] = it.value();
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

SweepServer& ServerWith(unsigned workers) {
    static std::map<unsigned, std::unique_ptr<SweepServer>> servers;
    auto& slot = servers[workers];
    if (slot) return *slot;
    SweepApp();
    slot = std::make_unique<SweepServer>();
    devserver::DevServerSettings settings;
    settings.Port = 0;
    settings.BothLoopbackFamilies = false;
    settings.FeedInterval = std::chrono::milliseconds(0);
    settings.ResearchWorkers = workers;
    slot->Server = std::make_unique<devserver::DevServer>(settings);
    const QString base = slot->Server->BaseUrl();
    slot->Token =
        QJsonDocument::fromJson(Call("POST", base + "/api/auth/login",
                                     QJsonDocument(QJsonObject{{"email", devserver::DevServer::DevAccountEmail},
                                                               {"password", devserver::DevServer::DevAccountPassword}})
                                         .toJson(QJsonDocument::Compact),
                                     {}))
            .object()
            .value("accessToken")
            .toString()
            .toUtf8();
    SweepServer* raw = slot.get();
    slot->Server->ComputedResearch()->OnPush([raw](const QByteArray&, const std::string&) { raw->Pushed = true; });

    // The latest 5,000 finished hours: the market answers at most 5,000 at once, the forming one included.
    auto candles = slot->Server->Market().Candles("BTCUSDT", "spot", TavlinTimeframe::OneHour(), 5000, std::nullopt,
                                                  std::nullopt, DateTime::UtcNow());
    candles.pop_back();
    const DateTime windowStart = candles.front().OpenTime() - TimeSpan::FromHours(1);
    candles = devserver::ComputedResearchRoutes::WindowCandles(slot->Server->Market(), DateTime::UtcNow(), "binance",
                                                               "BTCUSDT", "Spot", "1h", windowStart,
                                                               candles.back().OpenTime());
    if (candles.size() != 5000) throw std::runtime_error("the window lacks candles");
    slot->Window =
        QJsonObject{{"strategyJson", QString::fromStdString(Strategy::WriteStrategyJson(TradingStrategy(candles)))},
                    {"exchange", "binance"},
                    {"symbol", "BTCUSDT"},
                    {"market", "Spot"},
                    {"timeframe", "1h"},
                    {"windowStart", QString::fromStdString(candles.front().OpenTime().ToRoundTripString())},
                    {"windowEnd", QString::fromStdString(candles.back().OpenTime().ToRoundTripString())},
                    {"target", "TotalReturn"}};
    slot->Body = BodyOf(*slot, 0.1, 100);
    return *slot;
}

// Submit, read the status after every push until the job ended, read the result; `rows` is the number
// of rows the result must hold (none: a walk-forward, whose result has none).
QJsonObject SubmitToResult(SweepServer& sweep, const QString& kind, const QByteArray& body, std::optional<int> rows) {
    const QString base = sweep.Server->BaseUrl();
    const QString id = QJsonDocument::fromJson(Call("POST", base + "/api/research/" + kind, body, sweep.Token))
                           .object()
                           .value("id")
                           .toString();
    if (id.isEmpty()) throw std::runtime_error("the sweep was refused");
    while (true) {
        sweep.Pushed = false;
        const QJsonObject status =
            QJsonDocument::fromJson(Call("GET", base + "/api/research/jobs/" + id, {}, sweep.Token)).object();
        const QString state = status.value("status").toString();
        if (state == "succeeded") break;
        if (state == "failed" || state == "cancelled") throw std::runtime_error(state.toStdString());
        while (!sweep.Pushed) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const QJsonObject result =
        QJsonDocument::fromJson(Call("GET", base + "/api/research/jobs/" + id + "/result", {}, sweep.Token)).object();
    if (rows && result.value("rows").toArray().size() != *rows) throw std::runtime_error("the result lacks rows");
    return result;
}

unsigned AllCores() { return std::max(1u, std::thread::hardware_concurrency()); }

void BM_Sweep1000On5000Candles(benchmark::State& state) {
    const unsigned workers = state.range(0) == 0 ? AllCores() : static_cast<unsigned>(state.range(0));
    SweepServer& sweep = ServerWith(workers);
    for (auto _ : state) SubmitToResult(sweep, "optimization", sweep.Body, 1000);
    state.counters["workers"] = workers;
}

// 400 stop-loss values, 0.25 % to 100 %.
void BM_WalkForward400On5000Candles(benchmark::State& state) {
    SweepServer& sweep = ServerWith(AllCores());
    const QByteArray body = BodyOf(sweep, 0.25, 100, {{"trainFraction", 0.7}});
    for (auto _ : state) {
        const QJsonObject result = SubmitToResult(sweep, "walk-forward", body, std::nullopt);
        if (result.value("trainBarCount").toInt() != 3500) throw std::runtime_error("the split is not 70/30");
    }
    state.counters["workers"] = AllCores();
}

void BM_Sweep400On5000Candles(benchmark::State& state) {
    SweepServer& sweep = ServerWith(AllCores());
    const QByteArray body = BodyOf(sweep, 0.25, 100);
    for (auto _ : state) SubmitToResult(sweep, "optimization", body, 400);
    state.counters["workers"] = AllCores();
}

void BM_ConditionSearchOn5000Candles(benchmark::State& state) {
    SweepServer& sweep = ServerWith(AllCores());
    QJsonObject request = sweep.Window;
    request["slot"] = "Entry";
    request["target"] = "SharpeRatio";
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const int candidates = static_cast<int>(devserver::ConditionCandidates::All().size());
    for (auto _ : state) SubmitToResult(sweep, "condition-search", body, candidates);
    state.counters["candidates"] = candidates;
    state.counters["workers"] = AllCores();
}

// As many stop-loss values as there are candidates, from 0.5 % by 0.5 %.
void BM_SweepOfAsManyRunsOn5000Candles(benchmark::State& state) {
    SweepServer& sweep = ServerWith(AllCores());
    const int candidates = static_cast<int>(devserver::ConditionCandidates::All().size());
    const QByteArray body = BodyOf(sweep, 0.5, 0.5 * candidates);
    for (auto _ : state) SubmitToResult(sweep, "optimization", body, candidates);
    state.counters["runs"] = candidates;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// 0: all cores; 1: the single-core reference.
BENCHMARK(BM_Sweep1000On5000Candles)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

BENCHMARK(BM_WalkForward400On5000Candles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_Sweep400On5000Candles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_ConditionSearchOn5000Candles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_SweepOfAsManyRunsOn5000Candles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

}  // namespace
}  // namespace tavlin
