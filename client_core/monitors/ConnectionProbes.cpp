/*
 * Answers two yes-or-no questions: whether the server replies with success to a version request,
 * and whether a TCP connection to a public host opens. Ordinary failures become false, while a
 * stopped token becomes OperationCanceledError, so that a cancelled probe is not mistaken for a
 * lost connection.
 */
#include "client_core/monitors/ConnectionProbes.h"

#include <QCoro/QCoroAbstractSocket>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <exception>
#include <utility>

#include "client_core/http/ApiHttpHandler.h"
#include "client_core/http/HttpErrors.h"

namespace tavlin {

ConnectionProbes::ConnectionProbes(const TavlinApiSettings& settings) : ConnectionProbes(settings, Options()) {}

// A null handler means the standard one from ApiHttpHandler; passing another replaces the
// transport under the client.
ConnectionProbes::ConnectionProbes(const TavlinApiSettings& settings, Options options,
                                   std::shared_ptr<HttpMessageHandler> handler)
    : options_(std::move(options)), client_(handler ? std::move(handler) : ApiHttpHandler::Create()) {
    client_.SetBaseAddress(QUrl(QString::fromStdString(settings.BaseUrl)));
    client_.SetTimeout(options_.ServerTimeout);
}

QCoro::Task<bool> ConnectionProbes::ServerReachableAsync(std::stop_token cancel) {
    bool reachable = false;
    try {
        auto send = client_.SendAsync(HttpRequest::Make("GET", "/api/version"), cancel);
        const HttpResponse response = co_await send;
        reachable = response.IsSuccessStatusCode();
    } catch (const std::exception&) {
        reachable = false;  // refused, unreachable or the time limit: not reachable, nothing to log
    }
    // The catch above also swallows the error of a cancelled request, so the token is what tells a
    // stop from a failure. A stop wins even over a reply that arrived.
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    co_return reachable;
}

QCoro::Task<bool> ConnectionProbes::InternetReachableAsync(std::stop_token cancel) {
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    // An empty function skips this test and goes straight to the TCP probe.
    if (options_.NetworkAvailable && !options_.NetworkAvailable()) {
        co_return false;
    }
    QTcpSocket socket;
    bool connected = false;
    {
        // The socket belongs to this thread, so a stop from elsewhere is handed over as a queued abort.
        std::stop_callback onStop(cancel, [&socket] {
            QMetaObject::invokeMethod(
                &socket, [&socket] { socket.abort(); }, Qt::QueuedConnection);
        });
        auto awaitable = qCoro(socket);
        auto connect = awaitable.connectToHost(options_.InternetHost, options_.InternetPort, QIODevice::ReadWrite,
                                               QAbstractSocket::AnyIPProtocol, options_.InternetTimeout);
        connected = co_await connect;
    }
    // Only the fact of connecting matters, so the connection is dropped at once without sending
    // data.
    socket.abort();
    if (cancel.stop_requested()) {
        throw OperationCanceledError();
    }
    co_return connected;
}

// One suitable interface is enough. A machine whose only running interfaces are loopback and
// "tun0" gives false.
bool ConnectionProbes::SystemHasUsableNetwork() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        const auto flags = nic.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        // The flags do not mark every virtual interface, so the type is checked as well.
        const auto type = nic.type();
        if (type == QNetworkInterface::Loopback || type == QNetworkInterface::Virtual) {
            continue;
        }
        const QString name = nic.name();
        if (name.startsWith(QLatin1String("tun")) || name.startsWith(QLatin1String("utun"))) {
            continue;  // VPN tunnels carry no connection of their own
        }
        return true;
    }
    return false;
}

}  // namespace tavlin
