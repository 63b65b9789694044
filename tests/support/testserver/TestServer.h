#pragma once

#include "devserver/http/HttpServer.h"
#include "devserver/http/RecordedRequest.h"
#include "devserver/http/ScriptedResponse.h"

namespace tavlin::testing {

using devserver::PathMatchesPattern;
using RecordedRequest = devserver::RecordedRequest;
using ScriptedResponse = devserver::ScriptedResponse;

// The scripted loopback server of the client tests: the development server's HTTP side on 127.0.0.1 with
// nothing mounted, a route table the test scripts, and a request log long enough for any one test.
//
//   TestServer server;
//   server.Route("GET", "/api/tickers").Respond(ScriptedResponse::Json("[]"));
//   server.Route("GET", "/api/research/jobs/{id}").RespondOnce(ScriptedResponse::WithStatus(503));
//   ... server.Requests()[0].Line() == "GET /api/tickers"
class TestServer : public devserver::HttpServer {
public:
    static constexpr std::size_t LoggedRequests = 100'000;
    static constexpr qsizetype LoggedBodyBytes = 16 * 1024 * 1024;

    explicit TestServer(quint16 port = 0) : HttpServer(Settings{port, false, LoggedRequests, LoggedBodyBytes}) {}
};

}  // namespace tavlin::testing
