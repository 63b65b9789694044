#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "devserver/http/RecordedRequest.h"
#include "devserver/http/RequestLog.h"
#include "devserver/http/ScriptedResponse.h"

class QWebSocket;

namespace tavlin::devserver {

class HttpBackend;

// A real HTTP/1.1 server on loopback, answering from a route table: the development server's front
// door, and the base of the scripted server of the client tests. It lives on the thread that made it
// and answers while that thread runs its event loop.
//
//   HttpServer server;
//   server.Route("GET", "/api/tickers").Respond(ScriptedResponse::Json("[]"));
//   server.Route("GET", "/api/research/jobs/{id}").RespondOnce(ScriptedResponse::WithStatus(503));
class HttpServer {
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;
    using WebSocketHandler = std::function<void(std::unique_ptr<QWebSocket>, const RecordedRequest&)>;

    struct Settings {
        quint16 Port = 0;  // zero: a free port
        // Also listen on ::1 at the same port, so that "localhost" reaches the server whichever family it
        // resolves to first.
        bool BothLoopbackFamilies = false;
        // The request log: how many recent requests it keeps (zero keeps none) and how much of each body.
        std::size_t RequestLogCapacity = 0;
        qsizetype RequestLogBodyLimit = 64 * 1024;
    };

    // One entry of the route table: answers the queued one-shot responses first, in order, then its
    // standing answer.
    class RouteEntry {
    public:
        RouteEntry& Respond(ScriptedResponse response);
        RouteEntry& Respond(Handler handler);
        RouteEntry& RespondOnce(ScriptedResponse response);
        // How many requests this route has answered.
        int Hits() const;

    private:
        friend class HttpServer;
        friend class HttpBackend;
        RouteEntry(QByteArray method, QByteArray pattern) : method_(std::move(method)), pattern_(std::move(pattern)) {}
        bool Matches(const RecordedRequest& request) const;
        ScriptedResponse Answer(const RecordedRequest& request);

        QByteArray method_;
        QByteArray pattern_;
        Handler standing_;
        std::deque<ScriptedResponse> once_;
        int hits_ = 0;
        mutable std::mutex mutex_;
    };

    // Listens on 127.0.0.1 (and ::1 when asked), on the given port or a free one; throws when it can't.
    explicit HttpServer(Settings settings);
    explicit HttpServer(quint16 port = 0) : HttpServer(Settings{port}) {}
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    quint16 Port() const;
    // Whether ::1 is being listened on too.
    bool ListensOnIpv6() const;
    // "http://127.0.0.1:<port>", no path.
    QString BaseUrl() const;
    // "ws://127.0.0.1:<port>", for WebSocket clients.
    QString WebSocketBaseUrl() const;

    // The route for the method ("*" for any) and path pattern: exact segments, "{name}" matching any
    // one segment, a final "**" matching the rest. The newest route that matches answers, so a test
    // can override a seeded one. Requests that match none get 404 {"error":"Not found"}.
    RouteEntry& Route(const QByteArray& method, const QByteArray& pattern);

    // WebSocket connections upgraded on the path (same pattern rules); the request is the upgrade's.
    void OnWebSocket(const QByteArray& pattern, WebSocketHandler handler);

    // The most recent requests, oldest first, as the request log keeps them (bodies cut at its limit).
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(const QByteArray& path) const;
    void ClearRequests();
    const RequestLog& Log() const { return log_; }

    // Closes every connection that is being held open by a hanging route.
    void ReleaseHangingConnections();

private:
    friend class HttpBackend;
    struct WebSocketRoute {
        QByteArray pattern;
        WebSocketHandler handler;
    };

    RouteEntry* FindRoute(const RecordedRequest& request);
    const WebSocketRoute* FindWebSocketRoute(const QByteArray& path) const;

    RequestLog log_;
    std::unique_ptr<HttpBackend> server_;
    std::vector<std::unique_ptr<RouteEntry>> routes_;
    std::vector<WebSocketRoute> webSocketRoutes_;
    bool ipv6_ = false;
    mutable std::mutex mutex_;
};

// Whether the path matches the route pattern (see HttpServer::Route).
bool PathMatchesPattern(const QByteArray& path, const QByteArray& pattern);

}  // namespace tavlin::devserver
