#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class QTimer;

namespace tavlin::testing {

// A hub on one loopback port that misbehaves as the test scripts it: negotiate, the WebSocket upgrade
// and the handshake of each transport attempt are answered (or not) as the attempt's script says, and
// the test sends whatever text or binary frames it likes once a client is through.
//
// Past the handshake it answers every invocation that waits for a completion with an empty one, and
// records the targets it was sent.
class BadHubServer {
public:
    // The negotiate answer of a well-behaved hub.
    static constexpr const char* GoodNegotiate =
        R"({"negotiateVersion":1,"connectionId":"connection-{N}","connectionToken":"token-{N}",)"
        R"("availableTransports":[{"transport":"WebSockets","transferFormats":["Text"]}]})";
    // What the transport attempt with a given number (0 for the first negotiate) gets.
    struct Attempt {
        // The negotiate answer's body, "{N}" standing for the attempt's number; nothing leaves the
        // request unanswered.
        std::optional<QByteArray> Negotiate = GoodNegotiate;
        // False: the upgrade request is read and never answered.
        bool AnswerUpgrade = true;
        // Text frames sent when the client's handshake arrives; none leaves the handshake unanswered.
        std::vector<QString> Handshake{QStringLiteral("{}\x1e")};
        // Sent at the server's interval once through (a ping, so that the client hears from it); empty
        // sends nothing.
        QString KeepAlive = QStringLiteral("{\"type\":6}\x1e");
    };
    using Script = std::function<Attempt(int attempt)>;

    // Every attempt behaves.
    static Attempt Good(int) { return {}; }

    explicit BadHubServer(Script script = {}, std::chrono::milliseconds keepAlive = std::chrono::milliseconds(100));
    ~BadHubServer();
    BadHubServer(const BadHubServer&) = delete;
    BadHubServer& operator=(const BadHubServer&) = delete;

    void SetScript(Script script);
    QString BaseUrl() const;

    int Negotiations() const { return negotiations_; }
    int Upgrades() const { return upgrades_; }
    int Handshakes() const { return handshakes_; }
    // WebSockets past the handshake and still open.
    int OpenClients() const;
    // Targets of the invocations that clients sent, in order.
    const std::vector<std::string>& Invocations() const { return invocations_; }

    // To every client past the handshake.
    void SendText(const QString& text);
    void SendBinary(const QByteArray& data);
    // Cuts every WebSocket without a close frame.
    void DropClients();

private:
    struct Client;

    void OnTcpConnection();
    void OnHttpData(QTcpSocket* socket);
    void OnWebSocket();
    void OnClientText(Client& client, const QString& text);
    void OnKeepAlive();

    Script script_;
    QTcpServer* tcp_ = nullptr;
    QWebSocketServer* webSockets_ = nullptr;
    QTimer* keepAlive_ = nullptr;
    std::map<int, Attempt> attempts_;  // by negotiate number
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<QTcpSocket*> heldSockets_;  // requests left unanswered on purpose
    int negotiations_ = 0;
    int upgrades_ = 0;
    int handshakes_ = 0;
    std::vector<std::string> invocations_;
};

}  // namespace tavlin::testing
