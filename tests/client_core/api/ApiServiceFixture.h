/*
 * Gives the API tests a client whose requests travel over a real handler to a loopback server, and
 * two views of the log it writes. MakeService builds each client from the shared handler and
 * logger, so clients with other addresses or time-outs write to the same captured log. A test
 * scripts a route on the server, runs a call, then reads Problems and InformationLines, which
 * split the events by level.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTcpServer>
#include <chrono>
#include <memory>
#include <string>

#include "client_core/api/TavlinApiService.h"
#include "client_core/http/ApiHttpHandler.h"
#include "tavlin_testing/CapturedLog.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {

// Sent as a default header by MakeService and compared byte for byte in the request tests.
inline constexpr const char* TestUserAgent = "Tavlin/1.4.2 (Linux 6.1.0; Intel)";

// An API client over the real pipeline, talking to a loopback test server, with its log captured.
class ApiServiceFixture : public ::testing::Test {
protected:
    std::unique_ptr<TavlinApiService> MakeService(const QString& baseUrl,
                                                  std::chrono::milliseconds timeout = HttpClient::DefaultTimeout) {
        HttpClient http(handler);
        http.SetDefaultHeader("User-Agent", TestUserAgent);
        http.SetTimeout(timeout);
        auto settings = std::make_shared<TavlinApiSettings>();
        settings->BaseUrl = baseUrl.toStdString();
        return std::make_unique<TavlinApiService>(http, settings, logger);
    }

    // An address where nothing listens.
    static QString RefusingBaseUrl() {
        // Listening without a port number lets the system pick a free one; closing the probe
        // leaves that port without a listener, so a connection to it is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QString("http://127.0.0.1:%1").arg(port);
    }

    // Every line above information level, rendered, in order: "E Error fetching tickers".
    std::vector<std::string> Problems() const {
        std::vector<std::string> lines;
        for (const LogEvent& event : log->Events()) {
            if (event.Level == LogLevel::Information) continue;
            const char* level = event.Level == LogLevel::Debug     ? "D "
                                : event.Level == LogLevel::Warning ? "W "
                                : event.Level == LogLevel::Error   ? "E "
                                                                   : "? ";
            // Events keep their logged order, so comparing the whole list also checks which line
            // came first.
            lines.push_back(level + event.RenderMessage());
        }
        return lines;
    }
    std::vector<std::string> InformationLines() const {
        std::vector<std::string> lines;
        for (const LogEvent& event : log->Events()) {
            if (event.Level == LogLevel::Information) lines.push_back(event.RenderMessage());
        }
        return lines;
    }

    // Members are initialised in declaration order: logger needs log, and MakeService reads
    // handler, logger and the server's address, so api has to stay last.
    std::shared_ptr<HttpMessageHandler> handler = ApiHttpHandler::Create();
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    Logger logger{log, "TavlinApiService"};
    TestServer server;
    std::unique_ptr<ITavlinApiService> api = MakeService(server.BaseUrl());
};

// Passing the length keeps bytes after an embedded NUL, which a plain C string would cut off.
inline QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tavlin::testing
