/*
 * Exercises the client's chain of handlers, mostly without a network: a recording handler at the
 * inner end shows what a request looks like after the client and the stages have worked on it.
 * Failures are followed the other way, from the place they arise out to the caller, as errors that
 * carry an inner cause. Whether a failure counts as transient is decided from that nesting, so
 * several tests check both the outer kind and the cause. One test uses the real handler against a
 * closed port.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTcpServer>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client_core/http/ApiHttpHandler.h"
#include "client_core/http/HttpClient.h"
#include "client_core/http/HttpErrors.h"
#include "core/errors/Errors.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// The innermost stage of a test chain: keeps what reached it and answers 200, or waits for its token.
class RecordingHandler : public HttpMessageHandler {
public:
    std::vector<HttpRequest> Seen;
    bool Hang = false;

    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token cancel) override {
        // Recorded before the token is looked at, so an empty `Seen` proves that the request never
        // got this far.
        Seen.push_back(request);
        // Polls every 5 ms and never finishes by itself: a hanging call ends only when someone
        // stops the token.
        while (Hang && !cancel.stop_requested()) {
            co_await QCoro::sleepFor(5ms);
        }
        if (cancel.stop_requested()) {
            throw OperationCanceledError();
        }
        HttpResponse response;
        response.StatusCode = 200;
        response.Url = request.Url;
        co_return response;
    }
};

// A stage that marks the request so that the order of the chain shows in what the primary handler saw.
class MarkingStage : public DelegatingHandler {
public:
    MarkingStage(QByteArray mark, std::shared_ptr<HttpMessageHandler> inner)
        : DelegatingHandler(std::move(inner)), mark_(std::move(mark)) {}

    QCoro::Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token cancel) override {
        const QByteArray before = request.Headers.Value("X-Stages").value_or(QByteArray());
        // Appends to what earlier stages wrote, so the header lists them in the order they ran:
        // "outer" first, then "outer,inner".
        request.Headers.Set("X-Stages", before.isEmpty() ? mark_ : before + "," + mark_);
        auto task = DelegatingHandler::SendAsync(std::move(request), std::move(cancel));
        HttpResponse response = co_await task;
        co_return response;
    }

private:
    QByteArray mark_;
};

// Returns a pointer to the outer error with the inner one attached, so nested and plain errors fit
// the same table and can be nested again.
template <class E>
std::exception_ptr Nested(E outer, std::exception_ptr inner) {
    return WithInnerError(std::move(outer), std::move(inner));
}

TEST(HttpPipelineTest, ClassifiesTransientFailuresThroughInnerErrors) {
    const auto timeout = std::make_exception_ptr(TimeoutError());
    const auto socket = std::make_exception_ptr(SocketError("Connection refused", 1));
    const auto status = std::make_exception_ptr(HttpRequestError("500", 500));
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool transient;
    };
    // A socket error counts as transient at any depth tried here, even below a 503. A time-out
    // counts under a cancellation but not under a status error, since a status means the server
    // did answer. A bare cancellation is the caller's own wish and is not transient.
    const Case cases[] = {
        {"time limit", Nested(OperationCanceledError("limit"), timeout), true},
        {"plain cancellation", std::make_exception_ptr(OperationCanceledError()), false},
        {"request error without status", std::make_exception_ptr(HttpRequestError("no answer")), true},
        {"status error", status, false},
        {"socket error", socket, true},
        {"io error", std::make_exception_ptr(IoError("broken")), true},
        {"json error", std::make_exception_ptr(JsonFormatError("bad")), false},
        {"json error over a socket error", Nested(JsonFormatError("bad"), socket), true},
        {"status error over a time-out alone", Nested(HttpRequestError("502", 502), timeout), false},
        {"two levels down", Nested(InvalidOperationError("x"), Nested(HttpRequestError("y", 503), socket)), true},
        {"cancellation over a status error", Nested(OperationCanceledError(), status), false},
        {"foreign error", std::make_exception_ptr(std::runtime_error("other")), false},
        {"nothing", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApiHttpHandler::TransientErrors(c.error), c.transient) << c.name;
    }
}

TEST(HttpPipelineTest, NestedErrorsKeepTheirOuterKindAndInnerCause) {
    try {
        // This always throws, so no failure line is needed after it; an error of another kind
        // passes the handler by and GoogleTest reports it.
        std::rethrow_exception(Nested(HttpRequestError("outer", 502), std::make_exception_ptr(IoError("inner"))));
    } catch (const HttpRequestError& error) {
        EXPECT_EQ(error.StatusCode(), 502);
        EXPECT_STREQ(error.what(), "outer");
        try {
            std::rethrow_exception(InnerErrorOf(error));
        } catch (const IoError& inner) {
            EXPECT_STREQ(inner.what(), "inner");
        }
    }
}

TEST(HttpPipelineTest, ResolvesAgainstTheBaseAndAddsDefaultHeadersThroughTheChainInOrder) {
    // Built from the inside out, because each stage takes its successor. `primary` stays in a
    // variable so that its record can be read afterwards.
    auto primary = std::make_shared<RecordingHandler>();
    auto inner = std::make_shared<MarkingStage>("inner", primary);
    auto outer = std::make_shared<MarkingStage>("outer", inner);
    HttpClient client(outer);
    client.SetBaseAddress(QUrl("http://127.0.0.1:5000"));
    client.SetDefaultHeader("Accept", "application/json");
    client.SetDefaultHeader("User-Agent", "Tavlin/1.0.0 (Linux 6.1.0; Intel)");

    HttpRequest request =
        HttpRequest::Make("GET", "/api/candles/historical?startTime=2024-01-02T03%3A04%3A05Z&x=a%20b");
    // Spelled in lower case on purpose: the default "Accept" has to be recognised as the same
    // field and held back.
    request.Headers.Set("accept", "text/plain");
    const HttpResponse response = RunTask(client.SendAsync(request));

    EXPECT_EQ(response.StatusCode, 200);
    ASSERT_EQ(primary->Seen.size(), 1u);
    const HttpRequest& seen = primary->Seen[0];
    // Compares the encoded form, since a decoded one would hide whether %3A and %20 came through
    // unchanged.
    EXPECT_EQ(seen.Url.toEncoded(),
              "http://127.0.0.1:5000/api/candles/historical?startTime=2024-01-02T03%3A04%3A05Z&x=a%20b");
    EXPECT_EQ(seen.Headers.Value("Accept"), QByteArray("text/plain"));  // the request's own field wins
    EXPECT_EQ(seen.Headers.Value("User-Agent"), QByteArray("Tavlin/1.0.0 (Linux 6.1.0; Intel)"));
    EXPECT_EQ(seen.Headers.Value("X-Stages"), QByteArray("outer,inner"));
}

TEST(HttpPipelineTest, TimeLimitCancelsWithATimeoutInsideAndCallerCancellationDoesNot) {
    auto primary = std::make_shared<RecordingHandler>();
    // With a handler that waits for its token, the call can end only if the client itself stops
    // that token when the limit passes.
    primary->Hang = true;
    HttpClient client(primary);
    client.SetTimeout(50ms);
    try {
        // The recording handler opens no connection, so the address merely has to be well formed.
        RunTask(client.SendAsync(HttpRequest::Make("GET", "http://127.0.0.1:1/")));
        FAIL() << "no error";
    } catch (const OperationCanceledError& error) {
        EXPECT_STREQ(error.what(), "The request was canceled due to the configured time limit of 50 ms elapsing.");
        EXPECT_TRUE(ApiHttpHandler::TransientErrors(error));
    }

    // Lifts the 50 ms limit, so that the caller's stop after 30 ms is what ends the next call.
    client.SetTimeout(HttpClient::DefaultTimeout);
    std::stop_source caller;
    // The timer fires while RunTask keeps the event loop turning. It holds `caller` by reference,
    // which lives until the end of the test.
    QTimer::singleShot(30ms, [&caller] { caller.request_stop(); });
    try {
        RunTask(client.SendAsync(HttpRequest::Make("GET", "http://127.0.0.1:1/"), caller.get_token()));
        FAIL() << "no error";
    } catch (const OperationCanceledError& error) {
        EXPECT_FALSE(ApiHttpHandler::TransientErrors(error));
        // The missing inner error is what sets a caller's cancellation apart from an elapsed
        // limit; both arrive as the same type.
        EXPECT_EQ(InnerErrorOf(error), nullptr);
    }

    // A token stopped before the call sends nothing.
    primary->Seen.clear();
    // `caller` was stopped above and a stop source can't be reset, so its token is already stopped
    // here.
    EXPECT_THROW(RunTask(client.SendAsync(HttpRequest::Make("GET", "http://127.0.0.1:1/"), caller.get_token())),
                 OperationCanceledError);
    EXPECT_TRUE(primary->Seen.empty());
}

TEST(HttpPipelineTest, RefusedConnectionIsARequestErrorWithoutStatusAndTransient) {
    EnsureCoreApplication();
    quint16 port = 0;
    {
        // Listening without a port number lets the system choose a free one. Leaving the block
        // closes the listener, so a connection to that port is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    HttpClient client(ApiHttpHandler::Create());
    client.SetBaseAddress(QUrl(QString("http://127.0.0.1:%1").arg(port)));
    try {
        RunTask(client.SendAsync(HttpRequest::Make("GET", "/api/version")));
        FAIL() << "no error";
    } catch (const HttpRequestError& error) {
        // No answer came, so there is no status to report; the cause is kept as the inner socket
        // error.
        EXPECT_FALSE(error.StatusCode().has_value());
        EXPECT_TRUE(ApiHttpHandler::TransientErrors(error));
        EXPECT_THROW(std::rethrow_exception(InnerErrorOf(error)), SocketError);
    }
}

TEST(HttpPipelineTest, HeadersReplaceByNameWithoutRegardToCase) {
    HttpHeaders headers;
    headers.Add("Accept", "a");
    headers.Add("X-One", "1");
    headers.Add("accept", "b");
    // Whatever the two spellings left behind, one field remains, in the first one's place and with
    // its spelling: Accept: c, followed by X-One: 1.
    headers.Set("ACCEPT", "c");
    ASSERT_EQ(headers.Fields().size(), 2);
    EXPECT_EQ(headers.Fields()[0], (HttpHeaders::Field{"Accept", "c"}));
    headers.Remove("x-one");
    EXPECT_FALSE(headers.Contains("X-One"));
    EXPECT_EQ(headers.Value("accept"), QByteArray("c"));
}

TEST(HttpPipelineTest, StatusCheckCarriesTheStatus) {
    HttpResponse response;
    response.StatusCode = 404;
    response.ReasonPhrase = "Not Found";
    try {
        response.EnsureSuccessStatusCode();
        FAIL() << "no error";
    } catch (const HttpRequestError& error) {
        EXPECT_EQ(error.StatusCode(), 404);
        EXPECT_STREQ(error.what(), "Response status code does not indicate success: 404 (Not Found).");
    }
    // 204 counts as success too, so the check isn't limited to 200.
    response.StatusCode = 204;
    EXPECT_NO_THROW(response.EnsureSuccessStatusCode());
}

}  // namespace
}  // namespace tavlin::testing
