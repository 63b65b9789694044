/*
 * Runs the real connection probes over loopback sockets: the server probe against a scripted HTTP
 * server, the internet probe against a plain TCP listener. The settings carry the server's base
 * URL and the options point the internet probe at a local port, so the tests need no outside
 * network. RunTask drives each probe to its end and passes on what it threw.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <chrono>

#include "client_core/http/HttpErrors.h"
#include "client_core/monitors/ConnectionProbes.h"
#include "tavlin_testing/ErrorMessage.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

// A loopback port that nothing listens on.
quint16 ClosedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port.
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close, because serverPort returns 0 once the server no longer listens.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TavlinApiSettings Settings(const QString& baseUrl) { return TavlinApiSettings{baseUrl.toStdString()}; }

ConnectionProbes::Options LoopbackOptions(quint16 tcpPort) {
    ConnectionProbes::Options options;
    options.InternetHost = QStringLiteral("127.0.0.1");
    options.InternetPort = tcpPort;
    // Fixed to true, so that the outcome does not depend on the network state of the machine
    // running the test.
    options.NetworkAvailable = [] { return true; };
    options.ServerTimeout = 2s;
    return options;
}

TEST(ConnectionProbesTest, TheServerCountsAsReachableOnlyWithASuccessStatus) {
    TestServer server;
    ConnectionProbes probes(Settings(server.BaseUrl()), LoopbackOptions(ClosedPort()));
    // One-time answers are used up in order: a success, then 503, then 404. An answer with an
    // error status counts as unreachable although the server did reply.
    server.Route("GET", "/api/version").RespondOnce(ScriptedResponse::Json("{}"));
    server.Route("GET", "/api/version").RespondOnce(ScriptedResponse::WithStatus(503));
    server.Route("GET", "/api/version").RespondOnce(ScriptedResponse::WithStatus(404));

    EXPECT_TRUE(RunTask(probes.ServerReachableAsync({})));
    EXPECT_FALSE(RunTask(probes.ServerReachableAsync({})));
    EXPECT_FALSE(RunTask(probes.ServerReachableAsync({})));
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Requests()[0].Line(), "GET /api/version");
    // The probe carries no sign-in, so its result does not depend on a session.
    EXPECT_FALSE(server.Requests()[0].Header("Authorization").has_value());

    // A refused connection has to come back as false and not as an exception.
    ConnectionProbes nobody(Settings(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort())), LoopbackOptions(0));
    EXPECT_FALSE(RunTask(nobody.ServerReachableAsync({})));
}

TEST(ConnectionProbesTest, AStoppedTokenRaisesTheCancellation) {
    TestServer server;
    server.Route("GET", "/api/version").Respond(ScriptedResponse::Hanging());
    ConnectionProbes probes(Settings(server.BaseUrl()), LoopbackOptions(ClosedPort()));
    std::stop_source stop;
    // Stopped before the calls, so both probes must throw; a plain false would read as an outage.
    stop.request_stop();
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(probes.ServerReachableAsync(stop.get_token())); }),
              "The operation was canceled.");
    EXPECT_EQ(MessageOf<OperationCanceledError>([&] { RunTask(probes.InternetReachableAsync(stop.get_token())); }),
              "The operation was canceled.");
    server.ReleaseHangingConnections();
}

TEST(ConnectionProbesTest, TheInternetProbeIsATcpConnect) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    int accepted = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        // One newConnection signal can stand for several waiting sockets, so they are taken until
        // none is left.
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            ++accepted;
            socket->deleteLater();
        }
    });

    ConnectionProbes open(Settings(QStringLiteral("http://127.0.0.1:1")), LoopbackOptions(listener.serverPort()));
    EXPECT_TRUE(RunTask(open.InternetReachableAsync({})));

    ConnectionProbes refused(Settings(QStringLiteral("http://127.0.0.1:1")), LoopbackOptions(ClosedPort()));
    EXPECT_FALSE(RunTask(refused.InternetReachableAsync({})));

    // Without a usable interface the answer is false at once, without any connection attempt.
    auto options = LoopbackOptions(listener.serverPort());
    options.NetworkAvailable = [] { return false; };
    ConnectionProbes offline(Settings(QStringLiteral("http://127.0.0.1:1")), options);
    // The listener is still up and would accept, so an unchanged count after the short wait shows
    // that nothing tried to connect.
    const int before = accepted;
    EXPECT_FALSE(RunTask(offline.InternetReachableAsync({})));
    QTest::qWait(20);
    EXPECT_EQ(accepted, before);
}

}  // namespace
}  // namespace tavlin::testing
