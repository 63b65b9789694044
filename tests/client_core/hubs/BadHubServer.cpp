/*
 * Plays a hub server whose faults are scripted, on one port that takes both plain HTTP and
 * WebSocket upgrades. Each negotiate POST draws the next attempt number and stores that attempt's
 * script; the number travels in the connection token and comes back in the WebSocket URL, which is
 * how the upgrade and the handshake find their script again. The TCP server parses each request
 * head itself and hands upgrades to a WebSocket server that does not listen on its own. All work
 * is done in Qt signal handlers, so nothing is answered unless the event loop runs.
 */
#include "BadHubServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>

namespace tavlin::testing {

struct BadHubServer::Client {
    QWebSocket* Socket = nullptr;
    Attempt Script;
    bool Handshaken = false;
    QString Pending;  // text of a record not yet ended
};

namespace {

// Ends each record of the hub protocol. Frames and records need not line up, so incoming text is
// cut at this character.
constexpr char Separator = '\x1e';

// The attempt number of a WebSocket URL's "id=token-N", or -1.
int AttemptOf(const QUrl& url) {
    const QString id = QUrlQuery(url).queryItemValue("id");
    if (!id.startsWith("token-")) return -1;
    bool ok = false;
    // Skips the six characters of "token-": "token-12" gives 12, while "token-x" fails to convert
    // and gives -1.
    const int attempt = id.mid(6).toInt(&ok);
    return ok ? attempt : -1;
}

}  // namespace

BadHubServer::BadHubServer(Script script, std::chrono::milliseconds keepAlive)
    : script_(std::move(script)),
      tcp_(new QTcpServer()),
      webSockets_(new QWebSocketServer(QStringLiteral("bad hub"), QWebSocketServer::NonSecureMode)),
      keepAlive_(new QTimer()) {
    // Calling an empty std::function throws, so the default argument is replaced before the first
    // negotiate can call it.
    if (!script_) script_ = &BadHubServer::Good;
    QObject::connect(tcp_, &QTcpServer::newConnection, tcp_, [this] { OnTcpConnection(); });
    QObject::connect(webSockets_, &QWebSocketServer::newConnection, webSockets_, [this] { OnWebSocket(); });
    QObject::connect(keepAlive_, &QTimer::timeout, keepAlive_, [this] { OnKeepAlive(); });
    // Port 0 lets the system pick a free port, which BaseUrl reads back.
    tcp_->listen(QHostAddress::LocalHost, 0);
    keepAlive_->start(keepAlive);
}

BadHubServer::~BadHubServer() {
    keepAlive_->stop();
    for (auto& client : clients_) {
        // This is QObject's disconnect: it cuts the signal connections, so that the abort below
        // cannot call back into a client that is being destroyed.
        client->Socket->disconnect();
        client->Socket->abort();
        // A WebSocket taken from the server's pending queue belongs to whoever took it, so it is
        // deleted here and not by the server.
        delete client->Socket;
    }
    clients_.clear();
    delete keepAlive_;
    delete webSockets_;
    delete tcp_;  // and the sockets still held
}

// Affects later negotiates only; attempts already numbered keep the script stored for them.
void BadHubServer::SetScript(Script script) { script_ = std::move(script); }

QString BadHubServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(tcp_->serverPort()); }

int BadHubServer::OpenClients() const {
    // Closed clients stay in the list until the destructor, so the socket's state has to be
    // checked as well.
    return static_cast<int>(std::count_if(clients_.begin(), clients_.end(), [](const auto& client) {
        return client->Handshaken && client->Socket->state() == QAbstractSocket::ConnectedState;
    }));
}

// Sends the text exactly as given; the caller adds the record separator, or leaves it out to send
// a broken record.
void BadHubServer::SendText(const QString& text) {
    for (auto& client : clients_) {
        if (client->Handshaken) client->Socket->sendTextMessage(text);
    }
}

void BadHubServer::SendBinary(const QByteArray& data) {
    for (auto& client : clients_) {
        if (client->Handshaken) client->Socket->sendBinaryMessage(data);
    }
}

void BadHubServer::DropClients() {
    for (auto& client : clients_) client->Socket->abort();
}

void BadHubServer::OnTcpConnection() {
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnHttpData(socket); });
    }
}

void BadHubServer::OnHttpData(QTcpSocket* socket) {
    // Only peek until the whole head is there: an upgrade is handed on with its bytes still unread.
    const QByteArray head = socket->peek(64 * 1024);
    const auto end = head.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = head.left(end).split('\n');
    // value() gives an empty entry where one is missing, so a malformed request line ends in the
    // 404 below and not in an out-of-range access.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray method = requestLine.value(0);
    const QUrl target(QString::fromLatin1(requestLine.value(1)));
    qsizetype contentLength = 0;
    bool upgrade = false;
    for (const auto& line : lines) {
        const QByteArray lower = line.trimmed().toLower();
        if (lower.startsWith("content-length:")) contentLength = lower.mid(15).trimmed().toLongLong();
        if (lower.startsWith("upgrade:") && lower.contains("websocket")) upgrade = true;
    }

    if (upgrade) {
        ++upgrades_;
        // From here on the bytes belong to the WebSocket server; a handler left connected would go
        // on parsing them as HTTP.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        const auto& known = attempts_;
        const auto found = known.find(AttemptOf(target));
        // Only a known attempt can be held. An upgrade with an unknown token is let through.
        if (found != known.end() && !found->second.AnswerUpgrade) {
            heldSockets_.push_back(socket);
            return;
        }
        webSockets_->handleConnection(socket);
        return;
    }
    // Waits for the whole body, the 4 being the blank line after the head. Nothing has been
    // consumed yet, so the next readyRead starts over with all the bytes.
    if (socket->bytesAvailable() < end + 4 + contentLength) return;
    socket->read(end + 4 + contentLength);
    if (method != "POST" || !target.path().endsWith("/negotiate")) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const int attempt = negotiations_++;
    const Attempt script = script_(attempt);
    // Stored before anything is answered, because the upgrade that follows looks its script up by
    // this number.
    attempts_[attempt] = script;
    if (!script.Negotiate) {
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        heldSockets_.push_back(socket);
        return;
    }
    const QByteArray body = QByteArray(*script.Negotiate).replace("{N}", QByteArray::number(attempt));
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void BadHubServer::OnWebSocket() {
    while (QWebSocket* socket = webSockets_->nextPendingConnection()) {
        auto client = std::make_unique<Client>();
        client->Socket = socket;
        const auto& known = attempts_;
        const auto found = known.find(AttemptOf(socket->requestUrl()));
        // Without a known attempt number the client gets the default script, which behaves well.
        client->Script = found != known.end() ? found->second : Attempt{};
        // The handler may keep this pointer: the Client lives on the heap and does not move when
        // the vector grows.
        Client* raw = client.get();
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [this, raw](const QString& text) { OnClientText(*raw, text); });
        clients_.push_back(std::move(client));
    }
}

void BadHubServer::OnClientText(Client& client, const QString& text) {
    // A frame may end in the middle of a record. The part after the last separator stays in
    // Pending until later frames complete it.
    client.Pending += text;
    for (;;) {
        const auto end = client.Pending.indexOf(QChar(Separator));
        if (end < 0) return;
        const QString record = client.Pending.left(end);
        client.Pending.remove(0, end + 1);
        if (!client.Handshaken) {
            ++handshakes_;
            // Handshaken stays false, so this client is sent nothing and its invocations are not
            // recorded.
            if (client.Script.Handshake.empty()) continue;  // never answered
            client.Handshaken = true;
            for (const auto& frame : client.Script.Handshake) client.Socket->sendTextMessage(frame);
            continue;
        }
        // Text that isn't a JSON object becomes an empty object, whose type reads as 0 and is
        // skipped below.
        const QJsonObject message = QJsonDocument::fromJson(record.toUtf8()).object();
        if (message.value("type").toInt() != 1) continue;
        invocations_.push_back(message.value("target").toString().toStdString());
        // Only an invocation with an id waits for a completion; one without is recorded and gets
        // no answer.
        if (message.contains("invocationId")) {
            const QJsonObject completion{{"type", 3}, {"invocationId", message.value("invocationId")}};
            client.Socket->sendTextMessage(QString::fromUtf8(QJsonDocument(completion).toJson(QJsonDocument::Compact)) +
                                           QChar(Separator));
        }
    }
}

void BadHubServer::OnKeepAlive() {
    for (auto& client : clients_) {
        if (client->Handshaken && !client->Script.KeepAlive.isEmpty()) {
            client->Socket->sendTextMessage(client->Script.KeepAlive);
        }
    }
}

}  // namespace tavlin::testing
