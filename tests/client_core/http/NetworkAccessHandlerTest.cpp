/*
 * Sends requests through the real network handler to a test server in the same process, and checks
 * both what the server recorded and what the client got back. The server answers on the test's own
 * thread, so waiting for a reply must keep that thread's event loop turning. Answers with any
 * status come back as responses, while broken connections, oversized bodies and elapsed limits
 * come back as errors classed as transient. The last tests cover calls from a second thread and
 * the test server's own scripting.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QThread>
#include <QWebSocket>
#include <atomic>
#include <chrono>
#include <memory>

#include "client_core/http/ApiHttpHandler.h"
#include "client_core/http/HttpClient.h"
#include "client_core/http/HttpErrors.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

class NetworkAccessHandlerTest : public ::testing::Test {
protected:
    // Each call gives a new client with its own base address and limit, but all of them share the
    // fixture's one handler and whatever it keeps between requests.
    HttpClient MakeClient(const TestServer& target) const {
        HttpClient client(handler);
        client.SetBaseAddress(QUrl(target.BaseUrl()));
        return client;
    }
    // RunTask turns the event loop until the task is done. A blocking wait would also stop the
    // server, which needs the same thread to answer.
    HttpResponse Send(const HttpClient& client, HttpRequest request) { return RunTask(client.SendAsync(request)); }

    std::shared_ptr<HttpMessageHandler> handler = ApiHttpHandler::Create();
    TestServer server;
};

TEST_F(NetworkAccessHandlerTest, SendsTheExactTargetHeadersAndBodyAndReadsTheWholeAnswer) {
    server.Route("POST", "/api/research/{kind}").Respond(ScriptedResponse::Json(R"({"id":"x"})", 201));
    HttpClient client = MakeClient(server);
    client.SetDefaultHeader("Accept", "application/json");
    client.SetDefaultHeader("User-Agent", "Tavlin/1.4.2 (Linux 6.1.0; Intel)");

    // The target mixes escaped characters (%3A, %20) with bare commas; both must reach the server
    // exactly as written, neither decoded nor escaped again.
    HttpRequest request =
        HttpRequest::Make("POST", "/api/research/walk-forward?t=2024-01-02T03%3A04%3A05Z&a=B%20C&ids=3,1,2");
    request.Body = R"({"symbol":"BTCUSDT"})";
    request.Headers.Set("Content-Type", "application/json; charset=utf-8");
    const HttpResponse response = Send(client, request);

    EXPECT_EQ(response.StatusCode, 201);
    EXPECT_EQ(response.Body, R"({"id":"x"})");
    ASSERT_EQ(server.Requests().size(), 1u);
    // The query is checked in its raw form, next to the whole request line.
    const RecordedRequest seen = server.Requests()[0];
    EXPECT_EQ(seen.Line(), "POST /api/research/walk-forward?t=2024-01-02T03%3A04%3A05Z&a=B%20C&ids=3,1,2");
    EXPECT_EQ(seen.Query, "t=2024-01-02T03%3A04%3A05Z&a=B%20C&ids=3,1,2");
    EXPECT_EQ(seen.Header("accept"), QByteArray("application/json"));
    EXPECT_EQ(seen.Header("User-Agent"), QByteArray("Tavlin/1.4.2 (Linux 6.1.0; Intel)"));
    EXPECT_EQ(seen.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(seen.Body, R"({"symbol":"BTCUSDT"})");
    // An absent header becomes an empty value, so the check below fails with a message instead of
    // reading an empty optional.
    const QByteArray encodings = seen.Header("Accept-Encoding").value_or("");
    EXPECT_TRUE(encodings.contains("gzip") && encodings.contains("deflate") && encodings.contains("br"))
        << encodings.toStdString();
}

TEST_F(NetworkAccessHandlerTest, HandsBackNonSuccessAnswersWithTheirBodies) {
    const int statuses[] = {204, 400, 401, 404, 409, 500, 503};
    for (const int status : statuses) {
        // Sets the route's standing answer anew in each round, so one path serves all the
        // statuses.
        server.Route("GET", "/s").Respond(ScriptedResponse::Error(status, "nope"));
        const HttpResponse response = Send(MakeClient(server), HttpRequest::Make("GET", "/s"));
        EXPECT_EQ(response.StatusCode, status);
        // HTTP gives a 204 no body, so the scripted error text must not be expected there.
        EXPECT_EQ(response.Body, status == 204 ? QByteArray() : QByteArray(R"({"error":"nope"})")) << status;
    }
}

TEST_F(NetworkAccessHandlerTest, UnpacksCompressedAnswers) {
    // 10'015 bytes of a repeating pattern: 12 for the opening, 10'000 for the pairs and 3 for the
    // end. It packs very small, so an answer left packed could not be mistaken for it.
    const QByteArray body = QByteArray(R"({"candles":[)") + QByteArray("1,").repeated(5000) + "1]}";
    for (const auto encoding : {ScriptedResponse::Encoding::Gzip, ScriptedResponse::Encoding::Deflate}) {
        ScriptedResponse packed = ScriptedResponse::Json(body);
        packed.BodyEncoding = encoding;
        server.Route("GET", "/packed").Respond(packed);
        EXPECT_EQ(Send(MakeClient(server), HttpRequest::Make("GET", "/packed")).Body, body);
    }
}

TEST_F(NetworkAccessHandlerTest, FollowsRedirectsOnlyWithinTheSameOrigin) {
    TestServer elsewhere;
    // Catches every method and path, so a request that strayed here would be recorded whatever it
    // asked for.
    elsewhere.Route("*", "/**").Respond(ScriptedResponse::Json("\"stolen\""));
    server.Route("GET", "/old").Respond(ScriptedResponse::Redirect(302, "/new"));
    server.Route("GET", "/new").Respond(ScriptedResponse::Json("\"here\""));
    // The other server listens on its own port, and a different port is a different origin even on
    // the same host.
    server.Route("GET", "/away").Respond(ScriptedResponse::Redirect(307, elsewhere.BaseUrl().toUtf8() + "/take"));

    HttpClient client = MakeClient(server);
    HttpRequest same = HttpRequest::Make("GET", "/old");
    same.Headers.Set("Authorization", "Bearer secret");
    const HttpResponse followed = Send(client, same);
    EXPECT_EQ(followed.StatusCode, 200);
    EXPECT_EQ(followed.Body, "\"here\"");
    ASSERT_EQ(server.RequestsTo("/new").size(), 1u);
    // Within the origin the credentials must travel along, or the redirected request would arrive
    // without them.
    EXPECT_EQ(server.RequestsTo("/new")[0].Header("Authorization"), QByteArray("Bearer secret"));

    HttpRequest away = HttpRequest::Make("GET", "/away");
    away.Headers.Set("Authorization", "Bearer secret");
    const HttpResponse refused = Send(client, away);
    // A redirect that isn't followed is handed back as a plain 307 answer; it becomes an error
    // only when the caller checks the status.
    EXPECT_EQ(refused.StatusCode, 307);
    EXPECT_THROW(refused.EnsureSuccessStatusCode(), HttpRequestError);
    // Shows that neither the request nor its Authorization field left the origin.
    EXPECT_TRUE(elsewhere.Requests().empty());
}

TEST_F(NetworkAccessHandlerTest, BrokenConnectionsAreTransientRequestErrors) {
    struct Case {
        const char* name;
        ScriptedResponse script;
    };
    // 4'003 bytes, long enough to be cut in the middle.
    ScriptedResponse midBody = ScriptedResponse::Json(QByteArray("[") + QByteArray("1,").repeated(2000) + "1]");
    midBody.DropMidBody = true;
    const Case cases[] = {{"dropped before answering", ScriptedResponse::Dropped()}, {"dropped mid-body", midBody}};
    for (const Case& c : cases) {
        server.Route("GET", "/broken").Respond(c.script);
        try {
            Send(MakeClient(server), HttpRequest::Make("GET", "/broken"));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const HttpRequestError& error) {
            // Even when the break comes within the body, after the server has begun a 200 answer,
            // the error carries no status: with one it would no longer count as transient.
            EXPECT_FALSE(error.StatusCode()) << c.name;
            EXPECT_TRUE(ApiHttpHandler::TransientErrors(error)) << c.name;
        }
    }
}

// An answer past the request's maximum is aborted as a passing fault, compressed or not: Qt itself
// would keep the whole of a plain answer in memory.
TEST_F(NetworkAccessHandlerTest, AnAnswerPastTheMaximumIsAbortedAsATransientError) {
    // 256 << 10 is 262'144 bytes.
    constexpr qint64 limit = 256 << 10;
    // 524'291 bytes, about twice the limit. Packed, this repeating text is far below it, so the
    // compressed cases are caught only if the unpacked bytes are counted.
    const QByteArray large = "[" + QByteArray("1,").repeated(limit) + "1]";
    struct Case {
        const char* name;
        QByteArray body;
        ScriptedResponse::Encoding encoding;
        bool aborted;
    };
    // The limit is inclusive: 262'144 bytes pass. Both sides are covered, so a check that is off
    // by one or that counts packed bytes fails a case.
    const Case cases[] = {
        {"plain, over", large, ScriptedResponse::Encoding::Identity, true},
        {"gzip, over once unpacked", large, ScriptedResponse::Encoding::Gzip, true},
        {"deflate, over once unpacked", large, ScriptedResponse::Encoding::Deflate, true},
        {"plain, exactly at the limit", QByteArray(limit, ' '), ScriptedResponse::Encoding::Identity, false},
        {"gzip, under", QByteArray(limit / 2, '1'), ScriptedResponse::Encoding::Gzip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponse answer = ScriptedResponse::Json(c.body);
        answer.BodyEncoding = c.encoding;
        server.Route("GET", "/large").Respond(answer);
        HttpRequest request = HttpRequest::Make("GET", "/large");
        request.MaxResponseBytes = limit;
        try {
            const HttpResponse response = Send(MakeClient(server), request);
            // Reached only when Send returns, so an answer that should have been aborted fails
            // here.
            EXPECT_FALSE(c.aborted);
            EXPECT_EQ(response.Body, c.body);
        } catch (const HttpRequestError& error) {
            EXPECT_TRUE(c.aborted) << error.what();
            EXPECT_FALSE(error.StatusCode());
            EXPECT_TRUE(ApiHttpHandler::TransientErrors(error));
            // A dropped connection gives the same type, no status and the same transient class;
            // only the text shows that the size was the reason.
            EXPECT_NE(std::string(error.what()).find("larger than"), std::string::npos) << error.what();
        }
    }
    // The default is 64 << 20, or 67'108'864 bytes, for requests that set no maximum of their own.
    EXPECT_EQ(HttpRequest().MaxResponseBytes, qint64(64) << 20);
}

TEST_F(NetworkAccessHandlerTest, HangingServerIsCutOffByTheTimeLimitAndDelaysWithinItAreWaitedFor) {
    server.Route("GET", "/hang").Respond(ScriptedResponse::Hanging());
    ScriptedResponse slow = ScriptedResponse::Json("1");
    slow.Delay = 60ms;
    server.Route("GET", "/slow").Respond(slow);
    HttpClient client = MakeClient(server);
    // Well above the 60 ms delay of the slow route, so only the hanging one runs into it.
    client.SetTimeout(400ms);

    EXPECT_EQ(Send(client, HttpRequest::Make("GET", "/slow")).Body, "1");
    const auto started = std::chrono::steady_clock::now();
    try {
        Send(client, HttpRequest::Make("GET", "/hang"));
        FAIL() << "no error";
    } catch (const OperationCanceledError& error) {
        EXPECT_TRUE(ApiHttpHandler::TransientErrors(error));
        // The inner time-out error is what makes this cancellation transient; one asked for by the
        // caller has none.
        EXPECT_THROW(std::rethrow_exception(InnerErrorOf(error)), TimeoutError);
    }
    // The bound is 50 ms under the limit, as timers may fire slightly early; it still rules out a
    // call that failed at once.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 350ms);
    // The connection cut off is not reused: the next request gets its answer.
    EXPECT_EQ(Send(client, HttpRequest::Make("GET", "/slow")).Body, "1");
}

// Calls made on a worker thread use that thread's own network manager and resume there.
class WorkerCall : public QThread {
public:
    // Keeps only a reference, so the client has to outlive the thread.
    WorkerCall(const HttpClient& client) : client_(client) {}
    int Status = 0;
    // Written on the worker and read by the test only after `wait` has reported the thread
    // finished, so no lock is needed.
    bool ResumedOnWorker = false;

protected:
    void run() override { Status = RunTask(Call(client_, ResumedOnWorker)); }

private:
    // The coroutine holds its arguments by reference. That holds because `run` waits for the task
    // to finish before it returns.
    static QCoro::Task<int> Call(const HttpClient& client, bool& resumedOnWorker) {
        QThread* const self = QThread::currentThread();
        auto task = client.SendAsync(HttpRequest::Make("GET", "/api/version"));
        const HttpResponse response = co_await task;
        // Compared after the await: a reply delivered through another thread's manager could
        // resume the coroutine on that thread.
        resumedOnWorker = QThread::currentThread() == self;
        co_return response.StatusCode;
    }
    const HttpClient& client_;
};

TEST_F(NetworkAccessHandlerTest, CallsFromAnotherThreadUseThatThreadsManager) {
    server.Route("GET", "/api/version").Respond(ScriptedResponse::Json("{}"));
    // Declared before the worker, so it is destroyed after it.
    const HttpClient client = MakeClient(server);
    WorkerCall worker(client);
    worker.start();
    // The server answers on this thread, so keep its loop turning while the worker waits.
    while (!worker.wait(5)) {
        // `wait(5)` gives up after 5 ms and returns false, which brings control back here in short
        // turns.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(worker.Status, 200);
    EXPECT_TRUE(worker.ResumedOnWorker);
    // The same client must still work on this thread once the worker and whatever belonged to it
    // are gone.
    EXPECT_EQ(Send(client, HttpRequest::Make("GET", "/api/version")).StatusCode, 200);
}

TEST(TestServerTest, ScriptsRoutesInOrderAndUpgradesWebSockets) {
    TestServer server;
    auto& route = server.Route("GET", "/api/research/jobs/{id}");
    // One-time answers go out first, in the order they were added, and then the standing one takes
    // over, although it was set first: 503, "second", "standing".
    route.Respond(ScriptedResponse::Json("\"standing\""))
        .RespondOnce(ScriptedResponse::WithStatus(503))
        .RespondOnce(ScriptedResponse::Json("\"second\""));
    HttpClient client(ApiHttpHandler::Create());
    client.SetBaseAddress(QUrl(server.BaseUrl()));
    const auto get = [&](const char* path) { return RunTask(client.SendAsync(HttpRequest::Make("GET", path))); };
    EXPECT_EQ(get("/api/research/jobs/abc").StatusCode, 503);
    EXPECT_EQ(get("/api/research/jobs/abc").Body, "\"second\"");
    EXPECT_EQ(get("/api/research/jobs/abc").Body, "\"standing\"");
    EXPECT_EQ(get("/api/research/jobs/abc/result").StatusCode, 404);  // one segment only
    // Four requests were made, but the one with the extra segment didn't match this route and
    // isn't counted.
    EXPECT_EQ(route.Hits(), 3);

    // Takes over the socket from the handler; if it were left to the handler's parameter, it would
    // be destroyed on return and the connection would close.
    std::unique_ptr<QWebSocket> serverSide;
    QByteArray upgradePath;
    server.OnWebSocket("/hubs/{hub}", [&](std::unique_ptr<QWebSocket> socket, const RecordedRequest& upgrade) {
        upgradePath = upgrade.Target;
        serverSide = std::move(socket);
        // The socket is its own context object, so the connection ends with it, and the raw
        // pointer in the lambda can't be used after the socket is gone.
        QObject::connect(serverSide.get(), &QWebSocket::textMessageReceived, serverSide.get(),
                         [raw = serverSide.get()](const QString& text) { raw->sendTextMessage("echo:" + text); });
    });
    QWebSocket clientSide;
    QString echoed;
    // Sends only once the handshake is done, as a message can't go out on a socket that isn't
    // open.
    QObject::connect(&clientSide, &QWebSocket::connected, [&] { clientSide.sendTextMessage("hi"); });
    QObject::connect(&clientSide, &QWebSocket::textMessageReceived, [&](const QString& text) { echoed = text; });
    clientSide.open(QUrl(server.WebSocketBaseUrl() + "/hubs/candles?id=7"));
    // Each turn runs the event loop for 5 ms, which drives both ends of the connection. After 400
    // turns, about two seconds, it gives up and the check below fails with the socket's error
    // text.
    for (int i = 0; i < 400 && echoed.isEmpty(); ++i) {
        RunTask(QCoro::sleepFor(5ms));
    }
    EXPECT_EQ(echoed, "echo:hi") << clientSide.errorString().toStdString();
    // The pattern matches on the path alone, yet the recorded target keeps the query string.
    EXPECT_EQ(upgradePath, "/hubs/candles?id=7");
}

}  // namespace
}  // namespace tavlin::testing
