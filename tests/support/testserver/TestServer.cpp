#include "testserver/TestServer.h"

#include <zlib.h>

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <stdexcept>

namespace tavlin::testing {

namespace {

QByteArray MethodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get: return "GET";
        case QHttpServerRequest::Method::Put: return "PUT";
        case QHttpServerRequest::Method::Delete: return "DELETE";
        case QHttpServerRequest::Method::Post: return "POST";
        case QHttpServerRequest::Method::Head: return "HEAD";
        case QHttpServerRequest::Method::Options: return "OPTIONS";
        case QHttpServerRequest::Method::Patch: return "PATCH";
        case QHttpServerRequest::Method::Connect: return "CONNECT";
        case QHttpServerRequest::Method::Trace: return "TRACE";
        default: return "UNKNOWN";
    }
}

// A status that isn't listed still gives a valid status line: 418 is sent as "HTTP/1.1 418
// Status".
QByteArray ReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Compresses the whole body in one deflate call and throws if zlib can't finish it. What HTTP
// calls "deflate" is the zlib format, so both encodings keep a wrapper around the raw deflate
// data.
QByteArray Compress(const QByteArray& data, ScriptedResponse::Encoding encoding) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer; plain 15 gives the
    // zlib wrapper.
    const int windowBits = encoding == ScriptedResponse::Encoding::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib: deflateInit2 failed");
    }
    // deflateBound is the worst-case size, so a single call with Z_FINISH has room to reach
    // Z_STREAM_END. The buffer is cut to the bytes really written at the end.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto written = static_cast<qsizetype>(stream.total_out);
    // The stream is freed before the result is checked, so the throwing path doesn't leak zlib's
    // state.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("zlib: deflate did not finish");
    }
    out.resize(written);
    return out;
}

// Builds the status line, headers and body. With headOnly the body is left out, but Content-Length
// still gives the size it would have had, as an answer to HEAD should.
QByteArray Serialize(const ScriptedResponse& response, bool headOnly) {
    QByteArray body = response.Body;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + " " + ReasonPhrase(response.Status) + "\r\n";
    if (!response.ContentType.isEmpty() && !(response.Status == 204 && body.isEmpty())) {
        head += "Content-Type: " + response.ContentType + "\r\n";
    }
    // The body is compressed before Content-Length is written, because that header must count the
    // encoded bytes.
    if (response.BodyEncoding != ScriptedResponse::Encoding::Identity) {
        body = Compress(body, response.BodyEncoding);
        head += response.BodyEncoding == ScriptedResponse::Encoding::Gzip ? "Content-Encoding: gzip\r\n"
                                                                          : "Content-Encoding: deflate\r\n";
    }
    for (const auto& [name, value] : response.Headers) {
        head += name + ": " + value + "\r\n";
    }
    // HTTP doesn't allow Content-Length on a 204.
    if (response.Status != 204) {
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    head += "\r\n";
    return headOnly ? head : head + body;
}

}  // namespace

// The Qt server underneath: every request is recorded and then answered from the route table.
class TestHttpServer final : public QAbstractHttpServer {
public:
    explicit TestHttpServer(TestServer& owner) : owner_(owner) {
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &TestHttpServer::TakeWebSockets);
    }

    // Aborts the connections parked by Answer. A QPointer is null once its client has gone away
    // and the socket was deleted, so those are skipped.
    void ReleaseHanging() {
        for (const QPointer<QTcpSocket>& socket : hanging_) {
            if (socket) {
                socket->abort();
            }
        }
        hanging_.clear();
    }

protected:
    // Returns true on each path, even when nothing has been written yet, because the request
    // counts as taken while its answer is delayed, hanging or left to the WebSocket upgrade.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        RecordedRequest recorded;
        recorded.Method = MethodName(request.method());
        const QUrl url = request.url();
        recorded.Path = url.path(QUrl::FullyEncoded).toUtf8();
        recorded.Query = url.query(QUrl::FullyEncoded).toUtf8();
        recorded.Target = recorded.Path + (url.hasQuery() ? "?" + recorded.Query : QByteArray());
        recorded.Headers = request.headers();
        recorded.Body = request.body();
        owner_.Record(recorded);

        // The header's value is compared in lower case. An upgrade request for a path without a
        // WebSocket route goes on to the ordinary routes and gets their answer or a 404.
        const bool upgrade = recorded.Header("Upgrade").value_or(QByteArray()).toLower() == "websocket";
        if (upgrade && owner_.FindWebSocketRoute(recorded.Path) != nullptr) {
            // Writing nothing lets the server take the connection over as a WebSocket.
            pendingUpgrades_.push_back(recorded);
            return true;
        }

        TestServer::RouteEntry* route = owner_.FindRoute(recorded);
        const ScriptedResponse response =
            route != nullptr ? route->Answer(recorded) : ScriptedResponse::Error(404, "Not found");
        const bool headOnly = recorded.Method == "HEAD";
        // Hang wins over Delay: a response with both is parked at once and no timer is started.
        if (response.Delay.count() > 0 && !response.Hang) {
            QPointer<QTcpSocket> guard(socket);
            // The socket is the timer's context object, so the delayed answer is cancelled if the
            // client disconnects and the socket is deleted first.
            QTimer::singleShot(response.Delay, socket, [this, guard, response, headOnly] {
                if (guard) {
                    Answer(guard, response, headOnly);
                }
            });
        } else {
            Answer(socket, response, headOnly);
        }
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket* socket) override {
        socket->write(Serialize(ScriptedResponse::Error(404, "Not found"), false));
    }

private:
    // Carries out the response on the socket. The checks have an order: Hang beats Drop, and Drop
    // beats DropMidBody.
    void Answer(QTcpSocket* socket, const ScriptedResponse& response, bool headOnly) {
        if (response.Hang) {
            hanging_.push_back(socket);
            return;
        }
        if (response.Drop) {
            // The abort is queued so that it runs from the event loop, not while the HTTP server
            // is still inside its handling of this request.
            QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
            return;
        }
        QByteArray bytes = Serialize(response, headOnly);
        if (response.DropMidBody) {
            // Cuts off half of the body while Content-Length still promises all of it. With a
            // 100-byte head and a 1000-byte body, 500 bytes are chopped and 600 are sent. At least
            // one byte goes, so with an empty body the head itself stays incomplete.
            bytes.chop(std::max<qsizetype>(1, (bytes.size() - Serialize(response, true).size()) / 2));
            socket->write(bytes);
            // abort() discards what is still buffered, so the partial answer is pushed out first.
            socket->flush();
            QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
            return;
        }
        socket->write(bytes);
    }

    // Pairs each new WebSocket with the upgrade request recorded for it, so that the handler can
    // see that request's headers and query. Pairing is by path, oldest first; if none is found,
    // the handler gets an empty RecordedRequest. The loop drains the queue because one signal may
    // find several connections waiting.
    void TakeWebSockets() {
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            const QByteArray path = socket->requestUrl().path(QUrl::FullyEncoded).toUtf8();
            RecordedRequest upgrade;
            for (auto it = pendingUpgrades_.begin(); it != pendingUpgrades_.end(); ++it) {
                if (it->Path == path) {
                    upgrade = *it;
                    pendingUpgrades_.erase(it);
                    break;
                }
            }
            const auto* route = owner_.FindWebSocketRoute(path);
            if (route == nullptr) {
                socket->close();
                continue;
            }
            // Ownership of the socket passes to the handler, which must keep it alive for the
            // connection to last.
            route->handler(std::move(socket), upgrade);
        }
    }

    TestServer& owner_;
    std::vector<QPointer<QTcpSocket>> hanging_;
    // Upgrade requests seen by handleRequest whose WebSocket hasn't been handed out yet.
    std::vector<RecordedRequest> pendingUpgrades_;
};

bool PathMatchesPattern(const QByteArray& path, const QByteArray& pattern) {
    const QList<QByteArray> parts = path.split('/');
    const QList<QByteArray> wanted = pattern.split('/');
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == "**") {
            return true;
        }
        if (i >= parts.size()) {
            return false;
        }
        const bool hole = wanted[i].startsWith('{') && wanted[i].endsWith('}');
        if (hole ? parts[i].isEmpty() : parts[i] != wanted[i]) {
            return false;
        }
    }
    // Every pattern segment has matched by now; this rejects a path that has more segments than
    // the pattern.
    return parts.size() == wanted.size();
}

TestServer::RouteEntry& TestServer::RouteEntry::Respond(ScriptedResponse response) {
    return Respond([response](const RecordedRequest&) { return response; });
}

// Replaces the standing answer. Answers queued with RespondOnce are kept and still go first.
TestServer::RouteEntry& TestServer::RouteEntry::Respond(Handler handler) {
    std::lock_guard lock(mutex_);
    standing_ = std::move(handler);
    return *this;
}

TestServer::RouteEntry& TestServer::RouteEntry::RespondOnce(ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    once_.push_back(std::move(response));
    return *this;
}

int TestServer::RouteEntry::Hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
}

// Only method and path count, where "*" stands for any method; the query string plays no part.
bool TestServer::RouteEntry::Matches(const RecordedRequest& request) const {
    return (method_ == "*" || method_ == request.Method) && PathMatchesPattern(request.Path, pattern_);
}

// Uses up the queued one-time answers in the order they were added, then falls back to the
// standing handler. After RespondOnce(503) and Respond(json), the first request gets the 503 and
// later ones the JSON. With neither, a default ScriptedResponse is sent.
ScriptedResponse TestServer::RouteEntry::Answer(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        ++hits_;
        if (!once_.empty()) {
            ScriptedResponse next = std::move(once_.front());
            once_.pop_front();
            return next;
        }
        // The handler is copied and then called outside the lock, so it may itself call Respond or
        // Hits on this route without a deadlock.
        handler = standing_;
    }
    return handler ? handler(request) : ScriptedResponse();
}

// Port 0 lets the system pick a free port, which Port() then reports. listen() returns 0 on
// failure.
TestServer::TestServer(quint16 port) : server_(std::make_unique<TestHttpServer>(*this)) {
    if (server_->listen(QHostAddress::LocalHost, port) == 0) {
        throw std::runtime_error("TestServer: couldn't listen on 127.0.0.1");
    }
}

// The HTTP server holds a reference to this object, so it is destroyed here, before the route
// table and log it uses.
TestServer::~TestServer() {
    server_->ReleaseHanging();
    server_.reset();
}

quint16 TestServer::Port() const {
    const QList<quint16> ports = server_->serverPorts();
    return ports.isEmpty() ? 0 : ports.front();
}

QString TestServer::BaseUrl() const { return QString("http://127.0.0.1:%1").arg(Port()); }

QString TestServer::WebSocketBaseUrl() const { return QString("ws://127.0.0.1:%1").arg(Port()); }

// Finds or creates the entry for this method and pattern. An existing entry keeps its script, its
// hit count and its place in the order, so asking for it again doesn't put it ahead of newer
// routes. Patterns are compared as text: "{id}" and "{key}" make two entries.
TestServer::RouteEntry& TestServer::Route(const QByteArray& method, const QByteArray& pattern) {
    std::lock_guard lock(mutex_);
    const QByteArray upper = method.toUpper();
    for (auto& route : routes_) {
        if (route->method_ == upper && route->pattern_ == pattern) {
            return *route;
        }
    }
    // Entries are held by pointer, so a reference returned earlier stays valid when the table
    // grows.
    routes_.push_back(std::unique_ptr<RouteEntry>(new RouteEntry(upper, pattern)));
    return *routes_.back();
}

void TestServer::OnWebSocket(const QByteArray& pattern, WebSocketHandler handler) {
    std::lock_guard lock(mutex_);
    webSocketRoutes_.push_back(WebSocketRoute{pattern, std::move(handler)});
}

std::vector<RecordedRequest> TestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Matches the exact path, not a pattern, and ignores the query string.
std::vector<RecordedRequest> TestServer::RequestsTo(const QByteArray& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : requests_) {
        if (request.Path == path) {
            found.push_back(request);
        }
    }
    return found;
}

void TestServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void TestServer::ReleaseHangingConnections() { server_->ReleaseHanging(); }

void TestServer::Record(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
}

// Searches from the newest entry back, so a specific route must be added after a catch-all that
// also matches its paths.
TestServer::RouteEntry* TestServer::FindRoute(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        if ((*it)->Matches(request)) {
            return it->get();
        }
    }
    return nullptr;
}

const TestServer::WebSocketRoute* TestServer::FindWebSocketRoute(const QByteArray& path) const {
    std::lock_guard lock(mutex_);
    for (auto it = webSocketRoutes_.rbegin(); it != webSocketRoutes_.rend(); ++it) {
        if (PathMatchesPattern(path, it->pattern)) {
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace tavlin::testing
