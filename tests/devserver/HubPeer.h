#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testserver/RunTask.h"

namespace tavlin::testing {

// Runs the event loop until the condition holds or the limit passes; whether it held.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5'000)) {
    EnsureCoreApplication();
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct HttpAnswer {
    int Status = 0;
    QByteArray Body;
};

// One request, answered or failed within the limit (status 0 when no answer came).
inline HttpAnswer Fetch(const QString& method, const QUrl& url, const QByteArray& body = {},
                        const std::optional<QByteArray>& token = std::nullopt) {
    EnsureCoreApplication();
    static QNetworkAccessManager* manager = new QNetworkAccessManager;  // one for the whole run, as a client has
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (token) request.setRawHeader("Authorization", "Bearer " + *token);
    request.setTransferTimeout(10'000);
    QNetworkReply* reply = manager->sendCustomRequest(request, method.toUtf8(), body);
    WaitFor([reply] { return reply->isFinished(); }, std::chrono::seconds(15));
    HttpAnswer answer;
    answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.Body = reply->readAll();
    delete reply;
    return answer;
}

// An access token from the server's sign-in.
inline QByteArray SignIn(const QString& baseUrl, const QString& email, const QString& password) {
    QJsonObject body{{"email", email}, {"password", password}};
    const HttpAnswer answer =
        Fetch("POST", QUrl(baseUrl + "/api/auth/login"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    return QJsonDocument::fromJson(answer.Body).object().value("accessToken").toString().toUtf8();
}

// A hub connection driven by hand, text frame by text frame: what a client of any make could send.
class HubPeer {
public:
    // Negotiates (with the token when given) and opens the WebSocket; Opened() tells whether it got that far.
    HubPeer(const QString& baseUrl, const QString& hubPath, const std::optional<QByteArray>& token) {
        const HttpAnswer negotiate =
            Fetch("POST", QUrl(baseUrl + hubPath + "/negotiate?negotiateVersion=1"), {}, token);
        NegotiateStatus = negotiate.Status;
        const QString connectionToken =
            QJsonDocument::fromJson(negotiate.Body).object().value("connectionToken").toString();
        QString ws = baseUrl;
        ws.replace(0, 4, "ws");
        QUrl url(ws + hubPath);
        url.setQuery("id=" + QString::fromUtf8(QUrl::toPercentEncoding(connectionToken)));
        Open(url, token);
    }

    // Opens the WebSocket at the URL as it stands, without negotiating.
    HubPeer(const QUrl& url, const std::optional<QByteArray>& token) { Open(url, token); }

    ~HubPeer() {
        socket_->disconnect();
        socket_->abort();
    }

    void Send(const QString& text) { socket_->sendTextMessage(text); }
    void SendBinary(const QByteArray& bytes) { socket_->sendBinaryMessage(bytes); }
    bool Handshake() {
        Send(QStringLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
        return WaitFor([this] { return !Received.empty() || Closed; }) && !Received.empty() &&
               Received.front() == "{}\x1e";
    }
    // Whether a message holding the text arrived, waiting for it up to the limit.
    bool Got(const QString& part, std::chrono::milliseconds limit = std::chrono::milliseconds(5'000)) {
        return WaitFor([&] { return Has(part); }, limit);
    }
    bool Has(const QString& part) const {
        for (const QString& text : Received) {
            if (text.contains(part)) return true;
        }
        return false;
    }
    bool WaitClosed(std::chrono::milliseconds limit = std::chrono::milliseconds(5'000)) {
        return WaitFor([this] { return Closed; }, limit);
    }
    bool IsOpen() const { return socket_->state() == QAbstractSocket::ConnectedState; }

    int NegotiateStatus = 0;
    bool Connected = false;
    bool Closed = false;
    QWebSocketProtocol::CloseCode CloseCode = QWebSocketProtocol::CloseCodeNormal;
    std::vector<QString> Received;

private:
    void Open(const QUrl& url, const std::optional<QByteArray>& token) {
        EnsureCoreApplication();
        socket_ = std::make_unique<QWebSocket>();
        // Large enough for what the server may send back; what it accepts is the server's business.
        socket_->setMaxAllowedIncomingMessageSize(64 * 1024 * 1024);
        QObject::connect(socket_.get(), &QWebSocket::connected, [this] { Connected = true; });
        QObject::connect(socket_.get(), &QWebSocket::disconnected, [this] {
            Closed = true;
            CloseCode = socket_->closeCode();
        });
        QObject::connect(socket_.get(), &QWebSocket::textMessageReceived,
                         [this](const QString& text) { Received.push_back(text); });
        QNetworkRequest request(url);
        if (token) request.setRawHeader("Authorization", "Bearer " + *token);
        socket_->open(request);
        WaitFor([this] { return Connected || Closed; });
    }

    std::unique_ptr<QWebSocket> socket_;
};

}  // namespace tavlin::testing
