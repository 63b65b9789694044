// The pipeline's cost per request against bare QNetworkAccessManager, on the same loopback server
// (answering from its own thread), side by side in one run.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <algorithm>
#include <future>
#include <memory>
#include <vector>

#include "client_core/api/TavlinApiService.h"
#include "client_core/http/ApiHttpHandler.h"
#include "client_core/http/HttpClient.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {
namespace {

const QByteArray TickersJson =
    R"([{"tickerId":1,"symbol":"BTCUSDT","exchangeName":"binance","marketType":"spot","baseAsset":"BTC",)"
    R"("quoteAsset":"USDT","isActive":true,"inceptionDate":"2019-01-01T00:00:00Z"},{"tickerId":2,)"
    R"("symbol":"ETHUSDT","exchangeName":"binance","marketType":"spot","baseAsset":"ETH","quoteAsset":"USDT",)"
    R"("isActive":true,"inceptionDate":"2019-01-01T00:00:00Z"}])";
const QByteArray UserAgent = "Tavlin/0.1.0 (Linux 6.1.0; Intel)";

// The test server on a thread of its own, so that its work does not sit in the measured thread's loop.
class ServerThread : public QThread {
public:
    ServerThread() {
        start();
        baseUrl_ = ready_.get_future().get();
    }
    ~ServerThread() override {
        quit();
        wait();
    }
    const QString& BaseUrl() const { return baseUrl_; }

protected:
    void run() override {
        TestServer server;
        server.Route("GET", "/api/tickers").Respond(ScriptedResponse::Json(TickersJson));
        ready_.set_value(server.BaseUrl());
        exec();
    }

private:
    std::promise<QString> ready_;
    QString baseUrl_;
};

// Argument 0: the server answers from its own thread; 1: from the measured thread's own loop, which
// takes the scheduler's thread wake-ups out of the figures.
QString ServerUrl(const benchmark::State& state) {
    EnsureCoreApplication();
    if (state.range(0) == 0) {
        static ServerThread* thread = new ServerThread();
        return thread->BaseUrl();
    }
    static TestServer* local = [] {
        auto* server = new TestServer();
        server->Route("GET", "/api/tickers").Respond(ScriptedResponse::Json(TickersJson));
        return server;
    }();
    return local->BaseUrl();
}

// Stands where the authorisation stage sits in the real chain: one pass-through stage.
class PassThroughStage final : public DelegatingHandler {
public:
    using DelegatingHandler::DelegatingHandler;
};

void BM_BareNetworkAccessManager(benchmark::State& state) {
    const QUrl url(ServerUrl(state) + "/api/tickers");
    QNetworkAccessManager manager;
    qint64 bytes = 0;
    for (auto _ : state) {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("User-Agent", UserAgent);
        QNetworkReply* reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        bytes += body.size();
        if (reply->error() != QNetworkReply::NoError) {
            state.SkipWithError("request failed");
        }
        reply->deleteLater();
    }
    state.SetBytesProcessed(bytes);
}

void BM_Pipeline(benchmark::State& state) {
    HttpClient client(std::make_shared<PassThroughStage>(ApiHttpHandler::Create()));
    client.SetBaseAddress(QUrl(ServerUrl(state)));
    client.SetDefaultHeader("Accept", "application/json");
    client.SetDefaultHeader("User-Agent", UserAgent);
    qint64 bytes = 0;
    for (auto _ : state) {
        const HttpResponse response = RunTask(client.SendAsync(HttpRequest::Make("GET", "/api/tickers")));
        bytes += response.Body.size();
        if (response.StatusCode != 200) {
            state.SkipWithError("request failed");
        }
    }
    state.SetBytesProcessed(bytes);
}

// An innermost stage that answers at once: what the client and one stage cost without the network.
class ImmediateHandler final : public HttpMessageHandler {
public:
    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token) override {
        HttpResponse response;
        response.StatusCode = 200;
        response.Url = request.Url;
        response.Body = TickersJson;
        co_return response;
    }
};

void BM_PipelineWithoutNetwork(benchmark::State& state) {
    EnsureCoreApplication();
    HttpClient client(std::make_shared<PassThroughStage>(std::make_shared<ImmediateHandler>()));
    client.SetBaseAddress(QUrl("http://127.0.0.1:5080"));
    client.SetDefaultHeader("Accept", "application/json");
    client.SetDefaultHeader("User-Agent", UserAgent);
    for (auto _ : state) {
        const HttpResponse response = RunTask(client.SendAsync(HttpRequest::Make("GET", "/api/tickers")));
        benchmark::DoNotOptimize(response.Body.size());
    }
}

// The whole API call: request line logged (to no sink), status checked, answer read into records.
void BM_ApiServiceGetTickers(benchmark::State& state) {
    HttpClient client(std::make_shared<PassThroughStage>(ApiHttpHandler::Create()));
    client.SetDefaultHeader("User-Agent", UserAgent);
    auto settings = std::make_shared<TavlinApiSettings>();
    settings->BaseUrl = ServerUrl(state).toStdString();
    TavlinApiService api(client, settings, Logger());
    for (auto _ : state) {
        const auto tickers = RunTask(api.GetTickersAsync(false));
        if (tickers.size() != 2) {
            state.SkipWithError("unexpected answer");
        }
    }
}

// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that all three see
// the same machine load.
// On a shared, busy machine the fastest repetition is the steadiest figure of what a request costs.
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(BM_BareNetworkAccessManager)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Pipeline)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ApiServiceGetTickers)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PipelineWithoutNetwork)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

}  // namespace
}  // namespace tavlin::testing
