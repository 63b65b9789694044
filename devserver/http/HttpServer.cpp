/*
 * Runs an HTTP/1.1 server on loopback whose answers come from a route table. The Qt backend turns
 * a parsed request into a RecordedRequest, logs it, and then either leaves the socket to Qt for a
 * WebSocket upgrade or asks the newest matching route for a ScriptedResponse, which is serialized
 * by hand and written to the socket. An upgrade takes two steps: handleRequest queues the request,
 * and TakeWebSockets later pairs it with the finished socket by path. The route tables sit under
 * the server's mutex, and a route's queued and standing answers under the route's own.
 */
#include "devserver/http/HttpServer.h"

#include <zlib.h>

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <deque>
#include <stdexcept>
#include <string>

namespace tavlin::devserver {

namespace {

// Routes compare this text with their own upper-cased method, so the spelling has to stay upper
// case. A method outside the list becomes UNKNOWN, which a "*" route still matches.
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

// A code outside the list still gives a valid status line: 418 goes out as "HTTP/1.1 418 Status".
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

// Compresses the whole body in a single deflate call, which works because the output buffer is
// sized for the worst case up front.
QByteArray Compress(const QByteArray& data, ScriptedResponse::Encoding encoding) {
    z_stream stream{};
    // 15 is the largest window, with a zlib header and trailer; adding 16 asks zlib for the gzip
    // wrapper instead, so gzip passes 31. HTTP's "deflate" coding means the zlib-wrapped form, not
    // a raw stream.
    const int windowBits = encoding == ScriptedResponse::Encoding::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib: deflateInit2 failed");
    }
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto written = static_cast<qsizetype>(stream.total_out);
    // The stream's memory is freed before the result is checked, so that the throw below doesn't
    // leak it.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("zlib: deflate did not finish");
    }
    out.resize(written);
    return out;
}

// With headOnly the body is still compressed and measured, so a HEAD answer carries the
// Content-Length a GET would. The size of that result is also the size of the header block, which
// Answer uses to find out how long the body is.
QByteArray Serialize(const ScriptedResponse& response, bool headOnly) {
    QByteArray body = response.Body;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + " " + ReasonPhrase(response.Status) + "\r\n";
    // ScriptedResponse sets a JSON type by default, which would be out of place on a 204 without a
    // body.
    if (!response.ContentType.isEmpty() && !(response.Status == 204 && body.isEmpty())) {
        head += "Content-Type: " + response.ContentType + "\r\n";
    }
    if (response.BodyEncoding != ScriptedResponse::Encoding::Identity) {
        body = Compress(body, response.BodyEncoding);
        head += response.BodyEncoding == ScriptedResponse::Encoding::Gzip ? "Content-Encoding: gzip\r\n"
                                                                          : "Content-Encoding: deflate\r\n";
    }
    for (const auto& [name, value] : response.Headers) {
        head += name + ": " + value + "\r\n";
    }
    // HTTP forbids Content-Length on a 204. Otherwise the size is taken after compression, since
    // it counts the bytes on the wire.
    if (response.Status != 204) {
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    head += "\r\n";
    return headOnly ? head : head + body;
}

}  // namespace

// The Qt server underneath: every request is recorded and then answered from the route table.
class HttpBackend final : public QAbstractHttpServer {
public:
    explicit HttpBackend(HttpServer& owner) : owner_(owner) {
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &HttpBackend::TakeWebSockets);
    }

    static constexpr std::size_t MaxPendingUpgrades = 256;

    void ReleaseHanging() {
        // A QPointer turns null when Qt deletes its socket, so connections that the client already
        // gave up are skipped.
        for (const QPointer<QTcpSocket>& socket : hanging_) {
            if (socket) {
                socket->abort();
            }
        }
        hanging_.clear();
    }

protected:
    // Returning true tells Qt that the request is taken care of. Logging comes before routing, so
    // upgrades and 404s are in the log too.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        RecordedRequest recorded;
        recorded.Method = MethodName(request.method());
        const QUrl url = request.url();
        // Kept encoded so that an escaped slash, %2F, stays inside its segment when the path is
        // split on "/" for matching.
        recorded.Path = url.path(QUrl::FullyEncoded).toUtf8();
        recorded.Query = url.query(QUrl::FullyEncoded).toUtf8();
        // hasQuery tells "/a?" from "/a": the query is empty in both, but the first keeps its
        // question mark.
        recorded.Target = recorded.Path + (url.hasQuery() ? "?" + recorded.Query : QByteArray());
        recorded.Headers = request.headers();
        recorded.Body = request.body();
        recorded.BodySize = recorded.Body.size();
        owner_.log_.Add(recorded);

        const bool upgrade = recorded.Header("Upgrade").value_or(QByteArray()).toLower() == "websocket";
        // An upgrade request on a path without a WebSocket route falls through and is answered
        // like an ordinary request.
        if (upgrade && owner_.FindWebSocketRoute(recorded.Path) != nullptr) {
            // Writing nothing lets the server take the connection over as a WebSocket. Pushes go out at
            // once, as from a real hub, instead of waiting on the peer's delayed acknowledgements.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            recorded.Body.clear();
            pendingUpgrades_.push_back(std::move(recorded));
            // Upgrades that never completed must not pile up.
            while (pendingUpgrades_.size() > MaxPendingUpgrades) pendingUpgrades_.pop_front();
            return true;
        }

        // The pointer outlives the lookup's lock: entries are held by unique_ptr, and none is
        // removed while the server lives.
        HttpServer::RouteEntry* route = owner_.FindRoute(recorded);
        const ScriptedResponse response =
            route != nullptr ? route->Answer(recorded) : ScriptedResponse::Error(404, "Not found");
        const bool headOnly = recorded.Method == "HEAD";
        // Hang wins over Delay, so a hanging connection is parked at once and ReleaseHanging can
        // reach it.
        if (response.Delay.count() > 0 && !response.Hang) {
            QPointer<QTcpSocket> guard(socket);
            // The socket is the timer's context, so the callback is dropped if the client leaves
            // during the delay and Qt deletes the socket. The response is captured by value
            // because the local one is gone by then.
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
    // When several flags are set, Hang comes first, then Drop, then DropMidBody.
    void Answer(QTcpSocket* socket, const ScriptedResponse& response, bool headOnly) {
        if (response.Hang) {
            // Sweeping out deleted sockets here keeps the list from growing with connections that
            // are long gone.
            std::erase_if(hanging_, [](const QPointer<QTcpSocket>& held) { return held.isNull(); });
            hanging_.push_back(socket);
            return;
        }
        if (response.Drop) {
            // Queued, so that the socket is torn down only after Qt has returned from handling the
            // request on it.
            QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
            return;
        }
        QByteArray bytes = Serialize(response, headOnly);
        if (response.DropMidBody) {
            // Cuts half the body off the end, but at least one byte. With 200 bytes of headers and
            // a body of 101, 50 are cut and 251 go out, while Content-Length still says 101, so
            // the peer can tell that the body is short. Without a body the one byte comes off the
            // blank line that ends the headers.
            bytes.chop(std::max<qsizetype>(1, (bytes.size() - Serialize(response, true).size()) / 2));
            socket->write(bytes);
            // An orderly close after the written part: the peer reads the headers and half the body, then
            // the end. A reset could make its kernel drop the unread bytes, and Qt then sends the request
            // again as if a kept-alive connection had gone stale, which a test would take for an answer.
            socket->disconnectFromHost();
            return;
        }
        socket->write(bytes);
    }

    // One signal may stand for several sockets, so the loop empties Qt's queue. Upgrades on the
    // same path are paired with the oldest queued request first.
    void TakeWebSockets() {
        while (hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
            const QByteArray path = socket->requestUrl().path(QUrl::FullyEncoded).toUtf8();
            // Stays empty when no queued request has this path, for instance because newer ones
            // pushed it out, and the handler then gets an empty request.
            RecordedRequest upgrade;
            for (auto it = pendingUpgrades_.begin(); it != pendingUpgrades_.end(); ++it) {
                if (it->Path == path) {
                    upgrade = *it;
                    pendingUpgrades_.erase(it);
                    break;
                }
            }
            // Looked up afresh, so a handler registered on the path since the request came in is
            // the one that runs.
            const auto* route = owner_.FindWebSocketRoute(path);
            if (route == nullptr) {
                socket->close();
                continue;
            }
            route->handler(std::move(socket), upgrade);
        }
    }

    HttpServer& owner_;
    std::vector<QPointer<QTcpSocket>> hanging_;
    // Upgrade requests whose WebSocket Qt has not handed over yet, oldest first.
    std::deque<RecordedRequest> pendingUpgrades_;
};

// Compares segment by segment after splitting both sides on "/". "/api/jobs/{id}" matches
// "/api/jobs/7", but not "/api/jobs/", whose last segment is empty, nor "/api/jobs/7/log", which
// has five segments against four, counting the empty one before the first slash.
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
    return parts.size() == wanted.size();
}

HttpServer::RouteEntry& HttpServer::RouteEntry::Respond(ScriptedResponse response) {
    return Respond([response](const RecordedRequest&) { return response; });
}

// Replaces the standing answer only; queued one-shot responses and the hit count stay.
HttpServer::RouteEntry& HttpServer::RouteEntry::Respond(Handler handler) {
    std::lock_guard lock(mutex_);
    standing_ = std::move(handler);
    return *this;
}

HttpServer::RouteEntry& HttpServer::RouteEntry::RespondOnce(ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    once_.push_back(std::move(response));
    return *this;
}

int HttpServer::RouteEntry::Hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
}

// Needs no lock, since the method and the pattern don't change after construction.
bool HttpServer::RouteEntry::Matches(const RecordedRequest& request) const {
    return (method_ == "*" || method_ == request.Method) && PathMatchesPattern(request.Path, pattern_);
}

// Counts a hit whichever way it answers. A route with nothing queued and no standing handler gives
// the default ScriptedResponse.
ScriptedResponse HttpServer::RouteEntry::Answer(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        ++hits_;
        if (!once_.empty()) {
            ScriptedResponse next = std::move(once_.front());
            once_.pop_front();
            return next;
        }
        // Copied out so that the handler runs without the lock. It may then call Respond or Hits
        // on its own route, which would otherwise deadlock, as std::mutex is not recursive.
        handler = standing_;
    }
    return handler ? handler(request) : ScriptedResponse();
}

// When listening fails, the exception destroys the members built so far, the backend and its child
// sockets included; the destructor's body does not run.
HttpServer::HttpServer(Settings settings)
    : log_(settings.RequestLogCapacity, settings.RequestLogBodyLimit), server_(std::make_unique<HttpBackend>(*this)) {
    auto* v4 = new QTcpServer(server_.get());  // owned by the backend from here on
    if (!v4->listen(QHostAddress::LocalHost, settings.Port)) {
        throw std::runtime_error("couldn't listen on 127.0.0.1:" + std::to_string(settings.Port) + " (" +
                                 v4->errorString().toStdString() + ")");
    }
    // Read back because a requested port of zero lets the system choose, and ::1 must then use the
    // same number.
    const quint16 port = v4->serverPort();
    // Qt requires the server to be listening before it is bound.
    server_->bind(v4);
    if (settings.BothLoopbackFamilies) {
        auto* v6 = new QTcpServer(server_.get());
        if (v6->listen(QHostAddress::LocalHostIPv6, port)) {
            server_->bind(v6);
            ipv6_ = true;
        } else if (v6->serverError() == QAbstractSocket::AddressInUseError) {
            // "localhost" may resolve to ::1 first, and would then reach whatever holds it.
            throw std::runtime_error("couldn't listen on [::1]:" + std::to_string(port) + " (" +
                                     v6->errorString().toStdString() + ")");
        } else {
            // The machine has no IPv6 loopback, and "localhost" means 127.0.0.1 alone.
            delete v6;
        }
    }
}

// The backend is destroyed by hand because it uses the route tables and the mutex. They are
// declared after it, so the default order would destroy them first.
HttpServer::~HttpServer() {
    server_->ReleaseHanging();
    server_.reset();
}

bool HttpServer::ListensOnIpv6() const { return ipv6_; }

quint16 HttpServer::Port() const {
    // Both loopback sockets share one port number, so the first entry speaks for both.
    const QList<quint16> ports = server_->serverPorts();
    return ports.isEmpty() ? 0 : ports.front();
}

QString HttpServer::BaseUrl() const { return QString("http://127.0.0.1:%1").arg(Port()); }

QString HttpServer::WebSocketBaseUrl() const { return QString("ws://127.0.0.1:%1").arg(Port()); }

// Asking again for the same method and pattern returns the existing entry, with its hits and its
// place in the search order. Patterns are compared as text here, so "{id}" and "{name}" make two
// routes. The reference stays good as the table grows, because each entry has its own allocation.
HttpServer::RouteEntry& HttpServer::Route(const QByteArray& method, const QByteArray& pattern) {
    std::lock_guard lock(mutex_);
    const QByteArray upper = method.toUpper();
    for (auto& route : routes_) {
        if (route->method_ == upper && route->pattern_ == pattern) {
            return *route;
        }
    }
    // make_unique can't reach the private constructor.
    routes_.push_back(std::unique_ptr<RouteEntry>(new RouteEntry(upper, pattern)));
    return *routes_.back();
}

// Registering a pattern twice keeps both entries; the search from the back finds the newer one.
void HttpServer::OnWebSocket(const QByteArray& pattern, WebSocketHandler handler) {
    std::lock_guard lock(mutex_);
    webSocketRoutes_.push_back(WebSocketRoute{pattern, std::move(handler)});
}

std::vector<RecordedRequest> HttpServer::Requests() const { return log_.Entries(); }

// Compares the raw path exactly: pattern holes are not understood here, and the query plays no
// part.
std::vector<RecordedRequest> HttpServer::RequestsTo(const QByteArray& path) const {
    std::vector<RecordedRequest> found = log_.Entries();
    std::erase_if(found, [&path](const RecordedRequest& request) { return request.Path != path; });
    return found;
}

void HttpServer::ClearRequests() { log_.Clear(); }

void HttpServer::ReleaseHangingConnections() { server_->ReleaseHanging(); }

// Searches from the back so that later registrations win. A HEAD request needs a HEAD or "*"
// route, as a GET route doesn't match it.
HttpServer::RouteEntry* HttpServer::FindRoute(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        if ((*it)->Matches(request)) {
            return it->get();
        }
    }
    return nullptr;
}

const HttpServer::WebSocketRoute* HttpServer::FindWebSocketRoute(const QByteArray& path) const {
    std::lock_guard lock(mutex_);
    for (auto it = webSocketRoutes_.rbegin(); it != webSocketRoutes_.rend(); ++it) {
        if (PathMatchesPattern(path, it->pattern)) {
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace tavlin::devserver
