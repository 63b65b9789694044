// Decoding and dispatching "ReceiveCandle" messages: on their own, and as they come from the loopback hub.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "api_contracts/registry/ApiJsonContext.h"
#include "client_core/hubs/CandleHubService.h"
#include "client_core/hubs/protocol/HubConnection.h"
#include "devserver/hubs/HubServer.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin {
namespace {

constexpr int RecordsPerFrame = 50;

CandleDto Candle(int i) {
    const double close = 64'000.0 + (i % 500) * 0.25;
    return CandleDto(DateTime::Utc(2024, 5, 1).Add(TimeSpan::FromMinutes(i % 10'000)), TavlinTimeframe::Parse("1m"),
                     close - 3.5, close + 7.25, close - 9.125, close, 12.345 + i % 7, i % 60 == 59);
}

// Frames of RecordsPerFrame ReceiveCandle records, as the server writes them.
std::vector<QString> CandleFrames(int frames) {
    std::vector<QString> out;
    int i = 0;
    for (int f = 0; f < frames; ++f) {
        std::string text;
        for (int r = 0; r < RecordsPerFrame; ++r, ++i) {
            text += R"({"type":1,"target":"ReceiveCandle","arguments":["Binance","BTCUSDT","Spot",)";
            text += ApiJsonContext::Write(Candle(i));
            text += "]}\x1e";
        }
        out.push_back(QString::fromStdString(text));
    }
    return out;
}

HubSession SignedIn() {
    HubSession session;
    session.IsSignedIn = [] { return true; };
    session.AccountId = [] { return std::optional<std::string>("account"); };
    session.AccessToken = []() -> QCoro::Task<std::optional<QString>> { co_return QString("token"); };
    return session;
}

// The client's side alone: text in, the candle service's callback out.
void BM_ReceiveCandleDecodeDispatch(benchmark::State& state) {
    testing::EnsureCoreApplication();
    CandleHubService service("http://127.0.0.1:1", SignedIn(), Logger());
    std::int64_t received = 0;
    testing::RunTask(service.SubscribeAsync(
        "Binance", "BTCUSDT", "Spot", [&](const CandleDto& candle) { received += candle.IsFinalized() ? 2 : 1; }));
    auto connection = HubConnection::Make(QUrl("http://127.0.0.1:1/hubs/candles"), {}, {}, {}, Logger());
    connection->On<std::string, std::string, std::string, CandleDto>(
        "ReceiveCandle", [&service](const std::string& e, const std::string& s, const std::string& m,
                                    const CandleDto& c) { service.OnCandleReceived(e, s, m, c); });
    const auto frames = CandleFrames(64);
    std::size_t next = 0;
    for (auto _ : state) {
        connection->DispatchTextForTesting(frames[next]);
        next = (next + 1) % frames.size();
    }
    benchmark::DoNotOptimize(received);
    state.SetItemsProcessed(state.iterations() * RecordsPerFrame);
    connection.reset();
    testing::RunTask(service.DisposeAsync());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ReceiveCandleDecodeDispatch)->Unit(benchmark::kMicrosecond);

// End to end on one thread: the loopback hub sends the frames over its WebSocket, the candle service
// decodes and dispatches them.
void BM_ReceiveCandleFromLoopbackHub(benchmark::State& state) {
    testing::EnsureCoreApplication();
    testing::TestServer http;
    devserver::HubServer hub(http, "/hubs/candles");
    CandleHubService service(http.BaseUrl(), SignedIn(), Logger());
    std::int64_t received = 0;
    testing::RunTask(service.SubscribeAsync("Binance", "BTCUSDT", "Spot", [&](const CandleDto&) { ++received; }));
    const auto frames = CandleFrames(20);
    const std::int64_t perBatch = static_cast<std::int64_t>(frames.size()) * RecordsPerFrame;
    for (auto _ : state) {
        const std::int64_t target = received + perBatch;
        for (const auto& frame : frames) hub.SendRaw(frame);
        while (received < target) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    state.SetItemsProcessed(state.iterations() * perBatch);
    testing::RunTask(service.DisposeAsync());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ReceiveCandleFromLoopbackHub)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
