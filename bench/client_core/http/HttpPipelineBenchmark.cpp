// The pipeline's cost per request against bare QNetworkAccessManager, on the same loopback server
// (answering from its own thread), side by side in one run.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <future>
#include <memory>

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

ServerThread& Server() {
    EnsureCoreApplication();
    static ServerThread* server = new ServerThread();
    return *server;
}

// Stands where the authorisation stage sits in the real chain: one pass-through stage.
class PassThroughStage final : public DelegatingHandler {
public:
    using DelegatingHandler::DelegatingHandler;
};

void BM_BareNetworkAccessManager(benchmark::State& state) {
    const QUrl url(Server().BaseUrl() + "/api/tickers");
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
    client.SetBaseAddress(QUrl(Server().BaseUrl()));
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

// The whole API call: request line logged (to no sink), status checked, answer read into records.
void BM_ApiServiceGetTickers(benchmark::State& state) {
    HttpClient client(std::make_shared<PassThroughStage>(ApiHttpHandler::Create()));
    client.SetDefaultHeader("User-Agent", UserAgent);
    auto settings = std::make_shared<TavlinApiSettings>();
    settings->BaseUrl = Server().BaseUrl().toStdString();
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
BENCHMARK(BM_BareNetworkAccessManager)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pipeline)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApiServiceGetTickers)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavlin::testing
