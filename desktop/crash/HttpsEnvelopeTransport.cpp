/*
 * Posts one envelope per Send over a TLS socket, with the HTTP/1.1 request written by hand, and
 * maps the status code to a SendOutcome. Connecting, writing and waiting for the reply go through
 * WaitFor with one shared deadline and cancel flag, so the time-out covers the whole exchange.
 * Apart from the extra certificates, nothing is kept between calls.
 */
#include "desktop/crash/HttpsEnvelopeTransport.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>
#include <QUrl>

#include <functional>

namespace tavlin {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits in short slices so that a cancel or the deadline ends the wait promptly.
bool WaitFor(const std::function<bool(int)>& wait, SteadyClock::time_point deadline, const std::atomic<bool>& cancel) {
    // With 250 ms left the waits are about 100, 100 and 50 ms. The callbacks also return true when
    // the connection is lost, so true means the wait is over and not that it succeeded; callers
    // check the socket again.
    for (;;) {
        if (cancel.load()) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) {
            return false;
        }
        if (wait(static_cast<int>(std::min<long long>(left, 100)))) {
            return true;
        }
    }
}

}  // namespace

HttpsEnvelopeTransport::HttpsEnvelopeTransport(QList<QSslCertificate> extraTrusted)
    : extraTrusted_(std::move(extraTrusted)) {}

SendOutcome HttpsEnvelopeTransport::Send(const EnvelopeRequest& request, std::chrono::milliseconds timeout,
                                         const std::atomic<bool>& cancel) {
    const QUrl url(QString::fromStdString(request.Url));
    // No retry can mend an unusable address, so it counts as refused for good.
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        return SendOutcome::Rejected;
    }
    const auto deadline = SteadyClock::now() + timeout;
    QSslSocket socket;
    if (!extraTrusted_.isEmpty()) {
        QSslConfiguration config = socket.sslConfiguration();
        // Appends to the current list, since setCaCertificates replaces it.
        auto trusted = config.caCertificates();
        trusted.append(extraTrusted_);
        config.setCaCertificates(trusted);
        socket.setSslConfiguration(config);
    }
    socket.connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
    if (!WaitFor(
            [&](int ms) { return socket.waitForEncrypted(ms) || socket.state() == QAbstractSocket::UnconnectedState; },
            deadline, cancel) ||
        !socket.isEncrypted()) {
        return SendOutcome::Failed;
    }

    QByteArray head;
    head += "POST " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n";
    head += "Host: " + url.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    head += "User-Agent: tavlin-crash/1.0\r\n";
    head += "Content-Type: application/x-sentry-envelope\r\n";
    head += "X-Sentry-Auth: " + QByteArray::fromStdString(request.AuthHeader) + "\r\n";
    head += "Content-Length: " + QByteArray::number(static_cast<qulonglong>(request.Body.size())) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket.write(head);
    socket.write(request.Body.data(), static_cast<qint64>(request.Body.size()));
    // write only queues the bytes; without an event loop they leave during these waits.
    while (socket.bytesToWrite() > 0) {
        if (!WaitFor([&](int ms) { return socket.waitForBytesWritten(ms) || !socket.isEncrypted(); }, deadline,
                     cancel) ||
            !socket.isEncrypted()) {
            return SendOutcome::Failed;
        }
    }

    // Only the status line matters; the reply may already sit in the buffer from the handshake.
    QByteArray reply;
    while (!reply.contains("\r\n")) {
        if (socket.bytesAvailable() == 0 && !WaitFor(
                                                [&](int ms) {
                                                    return socket.waitForReadyRead(ms) ||
                                                           socket.state() != QAbstractSocket::ConnectedState;
                                                },
                                                deadline, cancel)) {
            return SendOutcome::Failed;
        }
        // A closed connection fails only when nothing is left to read; bytes that arrived before
        // the close are still used.
        if (socket.bytesAvailable() == 0 && socket.state() != QAbstractSocket::ConnectedState) {
            return SendOutcome::Failed;
        }
        reply += socket.readAll();
    }
    socket.abort();
    // "HTTP/1.1 200 OK" splits into three parts, with the code at index 1; a line without a number
    // there is Failed.
    const QList<QByteArray> status = reply.left(reply.indexOf("\r\n")).split(' ');
    bool ok = false;
    const int code = status.size() >= 2 ? status[1].toInt(&ok) : 0;
    if (!ok) {
        return SendOutcome::Failed;
    }
    if (code >= 200 && code < 300) {
        return SendOutcome::Sent;
    }
    // 429, codes from 500 up and those below 400 that are not 2xx, such as 301, keep the envelope
    // for later; 404 falls through to Rejected.
    if (code == 429 || code >= 500 || code < 400) {
        return SendOutcome::Failed;
    }
    return SendOutcome::Rejected;
}

}  // namespace tavlin
