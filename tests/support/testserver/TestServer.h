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

#include "testserver/RecordedRequest.h"
#include "testserver/ScriptedResponse.h"

class QWebSocket;

namespace tavlin::testing {

class TestHttpServer;

// A real HTTP/1.1 server on 127.0.0.1 at a free port, for integration tests and, seeded with a
// synthetic market, as the development server. It records every request and answers from a route
// table that tests script. It lives on the thread that made it and answers while that thread runs
// its event loop (RunTask does).
//
//   TestServer server;
//   server.Route("GET", "/api/tickers").Respond(ScriptedResponse::Json("[]"));
//   server.Route("GET", "/api/research/jobs/{id}").RespondOnce(ScriptedResponse::WithStatus(503));
//   ... server.Requests()[0].Line() == "GET /api/tickers"
class TestServer {
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;
    using WebSocketHandler = std::function<void(std::unique_ptr<QWebSocket>, const RecordedRequest&)>;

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
        friend class TestServer;
        friend class TestHttpServer;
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

    // Listens on 127.0.0.1, on the given port or a free one (0).
    explicit TestServer(quint16 port = 0);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    quint16 Port() const;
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

    // Every request received so far, in arrival order.
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(const QByteArray& path) const;
    void ClearRequests();

    // Closes every connection that is being held open by a hanging route.
    void ReleaseHangingConnections();

private:
    friend class TestHttpServer;
    struct WebSocketRoute {
        QByteArray pattern;
        WebSocketHandler handler;
    };

    void Record(const RecordedRequest& request);
    RouteEntry* FindRoute(const RecordedRequest& request);
    const WebSocketRoute* FindWebSocketRoute(const QByteArray& path) const;

    std::unique_ptr<TestHttpServer> server_;
    std::vector<std::unique_ptr<RouteEntry>> routes_;
    std::vector<WebSocketRoute> webSocketRoutes_;
    std::vector<RecordedRequest> requests_;
    mutable std::mutex mutex_;
};

// Whether the path matches the route pattern (see TestServer::Route).
bool PathMatchesPattern(const QByteArray& path, const QByteArray& pattern);

}  // namespace tavlin::testing
