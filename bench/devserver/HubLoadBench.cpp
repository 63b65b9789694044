// Load on the development server's hubs: many concurrent connections on loopback, each subscribed to
// one market, every one of them sent a candle ten times a second for ten seconds. Reported: whether
// every message arrived (lost must be 0), the messages delivered per second and the delivery latency.
// The server runs on a thread of its own, the clients on the benchmark's thread; 50 connections are
// the reference for 500. Run with --benchmark_enable_random_interleaving=true for interleaved rounds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinTimeframe.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/hubs/HubServer.h"

namespace tavlin {
namespace {

using Clock = std::chrono::steady_clock;

// QCoreApplication keeps references to argc and argv, so both are static. The application is
// created once, on the thread of the first caller, and is never deleted, so it serves every
// benchmark run in the process.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "tavlin-bench-devserver";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Tests the condition before each slice of event handling, so a condition that already holds
// returns true without processing any event. It polls instead of sleeping: processEvents returns
// as soon as nothing is pending. False means the limit passed with the condition still unmet.
bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The server on its own thread; Push sends one candle, stamped with the send time, to every subscriber.
class ServerThread {
public:
    // The thread must be started first, because Run blocks until that thread's event loop has
    // executed the work. Building the server inside Run gives its Qt objects the server thread's
    // affinity. Port 0 lets the system choose a free port, so the base address can be read only
    // afterwards.
    ServerThread() {
        thread_.start();
        Run([this] {
            devserver::DevServerSettings settings;
            settings.Port = 0;
            settings.BothLoopbackFamilies = false;
            settings.FeedInterval = std::chrono::milliseconds(0);
            server_ = std::make_unique<devserver::DevServer>(settings);
            base_ = server_->Http().BaseUrl();
        });
    }
    // The server is destroyed on the thread that built it, and before quit: once the event loop
    // has ended, a blocking call into it would never return.
    ~ServerThread() {
        Run([this] { server_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    QString Base() const { return base_; }
    // The candle carries the measurement: close holds the sequence number and volume the send time
    // in microseconds, which the client's handler reads back. The time is taken on the server
    // thread, so the wait to get there is not counted as latency. Both ends read the same steady
    // clock, which makes the two times comparable.
    int Push(std::int64_t sequence) {
        int reached = 0;
        Run([&] {
            const auto sent = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
            const CandleDto candle(DateTime::Utc(2024, 5, 1), TavlinTimeframe::OneMinute(), 1, 2, 0.5,
                                   static_cast<double>(sequence), static_cast<double>(sent.count()), false);
            reached = server_->CandleHub().PushCandle("Binance", "BTCUSDT", "Spot", candle);
        });
        return reached;
    }
    int Subscribed() {
        int count = 0;
        Run([&] { count = server_->CandleHub().OpenConnections(); });
        return count;
    }

private:
    // The context object lives on the server thread, so the work is executed there while the
    // caller waits. That wait is what lets callers capture locals by reference and read the
    // results without a lock. Calling it from the server thread itself would deadlock.
    void Run(const std::function<void()>& work) {
        QObject context;
        context.moveToThread(&thread_);
        QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    // Touched only inside Run, hence only on the server thread.
    std::unique_ptr<devserver::DevServer> server_;
    QString base_;
};

struct Client {
    std::unique_ptr<QWebSocket> socket;
    bool ready = false;  // subscribed
    std::int64_t received = 0;
    // Starts at -1 so that sequence 0 counts as the expected first message.
    std::int64_t lastSequence = -1;
    bool outOfOrder = false;
};

// Turns an asynchronous request into a blocking one by pumping this thread's events until the
// reply finishes. Sockets opened earlier go on with their handshakes meanwhile. An empty token
// leaves out the Authorization header, as the login needs.
QByteArray Post(QNetworkAccessManager& manager, const QString& url, const QByteArray& body, const QByteArray& token) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply* reply = manager.post(request, body);
    Pump([reply] { return reply->isFinished(); }, std::chrono::seconds(30));
    const QByteArray answer = reply->readAll();
    delete reply;
    return answer;
}

// The iteration's own time also covers signing in and connecting, so the figures for the load
// itself are in the counters.
void BM_HubLoad(benchmark::State& state) {
    App();
    const int connections = static_cast<int>(state.range(0));
    constexpr int Rounds = 100;  // ten a second for ten seconds
    for (auto _ : state) {
        ServerThread server;
        QNetworkAccessManager manager;
        const QByteArray login = Post(manager, server.Base() + "/api/auth/login",
                                      R"({"email":"dev@tavlin.localhost","password":"tavlin-dev"})", {});
        const QByteArray token = QJsonDocument::fromJson(login).object().value("accessToken").toString().toUtf8();

        std::vector<std::unique_ptr<Client>> clients;
        std::vector<double> latenciesMs;
        // Room for every expected sample, 500 * 100 = 50,000 at the larger size, so that the
        // vector does not reallocate while messages are being timed.
        latenciesMs.reserve(static_cast<std::size_t>(connections) * Rounds);
        const auto connectStart = Clock::now();
        for (int i = 0; i < connections; ++i) {
            const QByteArray negotiate =
                Post(manager, server.Base() + "/hubs/candles/negotiate?negotiateVersion=1", {}, token);
            const QString id = QJsonDocument::fromJson(negotiate).object().value("connectionToken").toString();
            auto client = std::make_unique<Client>();
            client->socket = std::make_unique<QWebSocket>();
            // The handlers keep this raw pointer; it stays valid when the vector grows because
            // each client is a heap object of its own.
            Client* raw = client.get();
            QObject::connect(raw->socket.get(), &QWebSocket::connected, [raw] {
                raw->socket->sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
            });
            QObject::connect(
                raw->socket.get(), &QWebSocket::textMessageReceived, [raw, &latenciesMs](const QString& text) {
                    // The hub protocol goes in steps: the empty object answers the handshake, and
                    // only then may Subscribe be invoked. The reply bearing invocation id "s"
                    // marks the client ready.
                    if (text.startsWith("{}")) {
                        raw->socket->sendTextMessage(
                            QStringLiteral("{\"type\":1,\"invocationId\":\"s\",\"target\":\"Subscribe\",\"arguments\":["
                                           "\"Binance\",\"BTCUSDT\",\"Spot\"]}\x1e"));
                        return;
                    }
                    if (text.contains("\"invocationId\":\"s\"")) {
                        raw->ready = true;
                        return;
                    }
                    if (!text.contains("ReceiveCandle")) return;
                    // Taken before the JSON is parsed, so decoding is not part of the latency;
                    // time spent queued behind other clients' messages on this thread is.
                    const auto now =
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
                    // The last character is the record separator 0x1e, which the JSON parser would
                    // reject.
                    const QJsonObject candle = QJsonDocument::fromJson(text.chopped(1).toUtf8())
                                                   .object()
                                                   .value("arguments")
                                                   .toArray()
                                                   .at(3)
                                                   .toObject();
                    const auto sequence = static_cast<std::int64_t>(candle.value("close").toDouble());
                    const double sent = candle.value("volume").toDouble();
                    latenciesMs.push_back((static_cast<double>(now.count()) - sent) / 1000.0);
                    // A gap counts as well as a swap: after 0 and 1, a 3 sets the flag because 2
                    // was expected. The flag is never cleared, so "disordered" counts connections,
                    // not messages.
                    if (sequence != raw->lastSequence + 1) raw->outOfOrder = true;
                    raw->lastSequence = sequence;
                    ++raw->received;
                });
            QNetworkRequest request(QUrl("ws" + server.Base().mid(4) +
                                         "/hubs/candles?id=" + QString::fromUtf8(QUrl::toPercentEncoding(id))));
            request.setRawHeader("Authorization", "Bearer " + token);
            raw->socket->open(request);
            clients.push_back(std::move(client));
        }
        const bool allReady =
            Pump([&] { return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->ready; }); },
                 std::chrono::seconds(60));
        const double connectSeconds = std::chrono::duration<double>(Clock::now() - connectStart).count();
        if (!allReady) {
            state.SkipWithError("not every connection subscribed within 60 s");
            break;
        }

        const auto start = Clock::now();
        int reachedTotal = 0;
        for (int round = 0; round < Rounds; ++round) {
            // Due times are counted from the common start, so one slow round does not shift the
            // later ones: round 0 ends at 100 ms and round 99 at 10 s.
            const auto due = start + std::chrono::milliseconds(100 * (round + 1));
            reachedTotal += server.Push(round);
            Pump([&] { return Clock::now() >= due; }, std::chrono::seconds(5));
        }
        const std::int64_t expected = static_cast<std::int64_t>(connections) * Rounds;
        // Gives messages still in flight up to 10 s more and stops as soon as all have arrived;
        // whatever is missing after that is reported as lost.
        Pump(
            [&] {
                std::int64_t got = 0;
                for (const auto& c : clients) got += c->received;
                return got >= expected;
            },
            std::chrono::seconds(10));
        // Includes the full ten seconds of rounds, so the schedule caps the rate: 500 connections
        // reach at most 50,000 / 10 = 5,000 messages a second.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::int64_t delivered = 0;
        int disordered = 0;
        for (const auto& c : clients) {
            delivered += c->received;
            disordered += c->outOfOrder ? 1 : 0;
        }
        std::sort(latenciesMs.begin(), latenciesMs.end());
        // Needs the sorted samples and rounds the index down: with 5,000 samples, 0.5 gives index
        // 2499 and 0.99 gives 4949. The empty case is handled apart because size() - 1 would wrap
        // around.
        const auto quantile = [&](double q) {
            return latenciesMs.empty()
                       ? 0.0
                       : latenciesMs[static_cast<std::size_t>(q * static_cast<double>(latenciesMs.size() - 1))];
        };
        state.counters["connections"] = connections;
        state.counters["connect_s"] = connectSeconds;
        state.counters["pushed"] = static_cast<double>(reachedTotal);
        state.counters["delivered"] = static_cast<double>(delivered);
        state.counters["lost"] = static_cast<double>(expected - delivered);
        state.counters["disordered"] = disordered;
        state.counters["msgs_per_s"] = static_cast<double>(delivered) / seconds;
        state.counters["latency_p50_ms"] = quantile(0.5);
        state.counters["latency_p99_ms"] = quantile(0.99);
        state.counters["latency_max_ms"] = quantile(1.0);
        // Drops the connections without a closing handshake. The clients are then cleared while
        // latenciesMs, which their handlers refer to, still exists.
        for (auto& c : clients) c->socket->abort();
        clients.clear();
    }
}
// One iteration already lasts over ten seconds. Real time is used because much of that is waiting
// and the server works on another thread.
BENCHMARK(BM_HubLoad)->Arg(50)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tavlin
