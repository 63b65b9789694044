/*
 * Serves one hub over HTTP and WebSocket: negotiate hands out a one-use token, the upgrade
 * presents it, a handshake record opens the protocol, and invocations then change what the peer is
 * subscribed to. Incoming text passes through OnFrame for its size, OnText for splitting into
 * records and OnRecord for dispatch, while the push and send methods write to open peers that
 * finished the handshake. A peer stays in the map while its socket closes, with Open already false
 * to keep others from using it. The methods take no lock, so they belong on the thread that runs
 * the event loop.
 */
#include "devserver/hubs/HubServer.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWebSocket>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "api_contracts/market/TickerKey.h"
#include "api_contracts/registry/ApiJsonContext.h"

namespace tavlin::devserver {

namespace {

// Ends every record on the wire. One WebSocket message may hold several records, or only part of
// one.
constexpr char Separator = '\x1e';

// The JSON library escapes quotes, backslashes and control characters, so the result can be
// spliced into hand-built records, and a separator inside the text can't end a record early.
std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// The arguments go in as they are and must already be a JSON array. There is no invocationId, so
// the client owes no completion.
std::string InvocationText(const std::string& target, const std::string& argumentsJson) {
    return R"({"type":1,"target":)" + Quoted(target) + R"(,"arguments":)" + argumentsJson + "}" + Separator;
}

}  // namespace

// One connection, from the accepted upgrade until Forget frees it. Signal handlers hold its raw
// address, so it has to stay in one place on the heap.
struct HubServer::Peer {
    int Id = 0;
    std::unique_ptr<QWebSocket> Socket;
    std::unique_ptr<QTimer> HandshakeTimer;
    bool Handshaken = false;
    // False from the moment a close starts, though the entry may stay in the map for a while
    // longer.
    bool Open = true;
    std::string Account;
    // Received text that no separator has ended yet.
    std::string Buffer;
    qsizetype MessageSize = 0;  // of the message whose frames are arriving
    std::set<Market> Markets;
    // Ids as TickerKey::ToId builds them, filled by SubscribeMany and separate from Markets, which
    // Subscribe fills.
    std::set<std::string> Tickers;
};

namespace {

// Clients that negotiate but never connect leave their tokens behind; beyond this many, the oldest
// stop being accepted.
constexpr std::size_t MaxOutstandingConnectionTokens = 1024;
constexpr auto CloseGrace = std::chrono::seconds(2);

const nlohmann::json* Member(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

// The routes registered here stay in the HttpServer when the hub is gone, so each handler checks a
// weak pointer to alive_ before it touches the hub. After that, negotiate answers 404 and new
// sockets are aborted.
HubServer::HubServer(HttpServer& server, QByteArray hubPath, HubServerSettings settings)
    : hubPath_(std::move(hubPath)), settings_(settings) {
    std::weak_ptr<bool> alive = alive_;
    server.Route("POST", hubPath_ + "/negotiate").Respond([this, alive](const RecordedRequest& request) {
        if (alive.expired()) return ScriptedResponse::Error(404, "Not found");
        return Negotiate(request);
    });
    server.OnWebSocket(hubPath_, [this, alive](std::unique_ptr<QWebSocket> socket, const RecordedRequest& upgrade) {
        if (alive.expired()) {
            socket->abort();
            return;
        }
        Accept(std::move(socket), upgrade);
    });
    keepAlive_ = new QTimer(this);
    connect(keepAlive_, &QTimer::timeout, this, [this] {
        ForEachOpen([this](Peer& peer) {
            // Type 6 is the protocol's ping. Peers without a handshake are skipped, because the
            // first record they expect is the handshake answer.
            if (peer.Handshaken) SendTo(peer, std::string(R"({"type":6})") + Separator);
        });
    });
    SetKeepAliveInterval(settings_.KeepAliveInterval);
}

HubServer::~HubServer() {
    *alive_ = false;
    // Expires the weak pointers in the route handlers, which outlive the hub.
    alive_.reset();
    for (auto& [id, peer] : peers_) {
        if (peer->Socket) {
            // Disconnected first: abort emits the disconnected signal, whose handler would
            // otherwise run on a hub that is being destroyed.
            peer->Socket->disconnect(this);
            peer->Socket->abort();
        }
    }
}

// Passing nothing drops the requirement. The check runs at negotiate and at the upgrade, so
// connections already open are not affected.
void HubServer::RequireToken(std::optional<QByteArray> token) { requiredToken_ = std::move(token); }

// The function may return nothing for a request, and the ordinary negotiation then goes ahead.
void HubServer::SetNegotiateAnswer(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> answer) {
    negotiateAnswer_ = std::move(answer);
}

// Refuses only a Subscribe to exactly this triple. SubscribeMany doesn't consult the list, and
// peers already subscribed stay so.
void HubServer::RefuseSubscription(const std::string& exchange, const std::string& symbol, const std::string& market,
                                   std::string error) {
    refusedMarkets_[Market{exchange, symbol, market}] = std::move(error);
}

// Holds one failure per method: a second call before the first is used replaces its text.
void HubServer::FailNext(const std::string& method, std::string error) { failNext_[method] = std::move(error); }

// Calls to a silent method are still logged, but get no completion and change no subscription.
void HubServer::SetSilent(const std::string& method, bool silent) {
    if (silent) {
        silent_.insert(method);
    } else {
        silent_.erase(method);
    }
}

// A zero or negative interval stops the pings; starting a running timer again counts the new
// interval from now.
void HubServer::SetKeepAliveInterval(std::chrono::milliseconds interval) {
    settings_.KeepAliveInterval = interval;
    if (interval.count() > 0) {
        keepAlive_->start(interval);
    } else {
        keepAlive_->stop();
    }
}

// A set authorization_ decides alone, and the required token is then ignored. Otherwise the header
// must equal "Bearer " plus the token exactly; a missing header compares unequal.
bool HubServer::Authorized(const RecordedRequest& request) const {
    if (authorization_) return authorization_(request);
    if (!requiredToken_) return true;
    return request.Header("Authorization") == std::optional<QByteArray>("Bearer " + *requiredToken_);
}

ScriptedResponse HubServer::Negotiate(const RecordedRequest& request) {
    // Counts scripted and refused calls too, and numbers the ids, so they can skip: after a
    // refused first call the next id is connection-2.
    ++negotiations_;
    if (negotiateAnswer_) {
        // A scripted answer comes before the authorization check and issues no token.
        if (auto answer = negotiateAnswer_(request)) return *answer;
    }
    if (!Authorized(request)) return ScriptedResponse::WithStatus(401);
    const std::string id = "connection-" + std::to_string(negotiations_);
    // The token is not to be guessed, and holds characters that must survive the query string.
    const std::string token =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + "+" + std::to_string(negotiations_) + "/=";
    // The upgrade has to present this token as its "id"; the connectionId is not stored and won't
    // open a connection.
    connectionTokens_.push_back(token);
    while (connectionTokens_.size() > MaxOutstandingConnectionTokens) connectionTokens_.pop_front();
    nlohmann::json answer = {
        {"negotiateVersion", 1},
        {"connectionId", id},
        {"connectionToken", token},
        {"availableTransports",
         nlohmann::json::array({{{"transport", "WebSockets"}, {"transferFormats", {"Text", "Binary"}}}})},
    };
    return ScriptedResponse::Json(QByteArray::fromStdString(answer.dump()));
}

// The WebSocket is already open at this point, so a refusal can't be an HTTP status and becomes a
// close with a policy code. Refused upgrades are counted as well.
void HubServer::Accept(std::unique_ptr<QWebSocket> socket, const RecordedRequest& upgrade) {
    ++upgrades_;
    lastUpgradeAuthorization_ = upgrade.Header("Authorization");
    const QUrlQuery query(QString::fromUtf8(upgrade.Query));
    // Full decoding turns %2B, %2F and %3D back into the "+", "/" and "=" of the issued token,
    // which is then compared character by character.
    const std::string id = query.queryItemValue("id", QUrl::FullyDecoded).toStdString();
    const auto token = std::find(connectionTokens_.begin(), connectionTokens_.end(), id);
    const bool issued = !id.empty() && token != connectionTokens_.end();
    // An upgrade refused for its authorization leaves the token in the list, so the client can
    // still use it.
    if (!Authorized(upgrade) || !issued) {
        // Deleted later rather than with the unique_ptr, because the socket must outlive this call
        // for the close to be sent.
        QWebSocket* refused = socket.release();
        refused->close(QWebSocketProtocol::CloseCodePolicyViolated, issued ? "unauthorized" : "unknown connection");
        refused->deleteLater();
        return;
    }
    connectionTokens_.erase(token);  // a token opens one connection

    // Qt's own limits sit above ours, so that our check answers first with the protocol's error; a
    // single frame beyond them is refused by Qt (WebSocket close code 1009) before it is read.
    const auto hardLimit = static_cast<quint64>(std::max<qsizetype>(settings_.MaximumMessageSize, 1)) * 2 + 1024;
    // A maximum of 32768 gives 66560 here. Raising the setting to at least 1 first keeps a
    // negative one from wrapping to a huge unsigned number.
    socket->setMaxAllowedIncomingFrameSize(hardLimit);
    socket->setMaxAllowedIncomingMessageSize(hardLimit);

    auto peer = std::make_unique<Peer>();
    peer->Id = nextPeer_++;
    peer->Socket = std::move(socket);
    // Settled once, at the upgrade; without the function the account stays empty.
    if (accountOf_) peer->Account = accountOf_(upgrade);
    // The handlers below keep this pointer. It stays valid after the move into the map, since only
    // the unique_ptr moves and not the Peer.
    Peer* raw = peer.get();
    // The queued Forget looks the peer up by number, so it finds nothing, rather than a dangling
    // pointer, if the peer is already gone.
    const int peerId = peer->Id;
    QWebSocket* ws = raw->Socket.get();
    // Frames are watched for their size alone, so that an oversized message is refused before its
    // last frame; the text is handled once the message is complete.
    connect(ws, &QWebSocket::textFrameReceived, this,
            [this, raw](const QString& frame, bool last) { OnFrame(*raw, frame, last); });
    connect(ws, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) { OnText(*raw, text); });
    connect(ws, &QWebSocket::binaryMessageReceived, this,
            [this, raw](const QByteArray&) { Fail(*raw, "Binary messages are not part of the JSON hub protocol."); });
    connect(ws, &QWebSocket::disconnected, this, [this, raw, peerId] {
        raw->Open = false;
        // Freed from the event loop: the socket may be inside one of its own signals now.
        QMetaObject::invokeMethod(
            this, [this, peerId] { Forget(peerId); }, Qt::QueuedConnection);
    });
    // Zero turns the time-out off.
    if (settings_.HandshakeTimeout.count() > 0) {
        raw->HandshakeTimer = std::make_unique<QTimer>();
        raw->HandshakeTimer->setSingleShot(true);
        connect(raw->HandshakeTimer.get(), &QTimer::timeout, this, [this, raw] {
            if (raw->Handshaken || !raw->Open) return;
            SendTo(*raw, R"({"error":"The handshake did not arrive in time."})" + std::string(1, Separator));
            ++protocolFailures_;
            Close(*raw, QWebSocketProtocol::CloseCodeProtocolError, "handshake time-out");
        });
        raw->HandshakeTimer->start(settings_.HandshakeTimeout);
    }
    peers_.emplace(peerId, std::move(peer));
}

// Takes the peer out of the map and hands its socket to the event loop for deletion, so Qt can
// finish with it first. The handshake timer goes with the Peer.
void HubServer::Forget(int peerId) {
    const auto found = peers_.find(peerId);
    if (found == peers_.end()) return;
    std::unique_ptr<Peer> peer = std::move(found->second);
    peers_.erase(found);
    if (peer->Socket) {
        peer->Socket->disconnect(this);
        peer->Socket.release()->deleteLater();
    }
}

// Open turns false before the close is sent, so nothing more is written to the peer or read from
// it. The entry itself stays until the disconnected signal leads to Forget.
void HubServer::Close(Peer& peer, QWebSocketProtocol::CloseCode code, const QString& reason) {
    peer.Open = false;
    if (peer.HandshakeTimer) peer.HandshakeTimer->stop();
    // The timer below may fire after the peer has been freed, so it holds a QPointer to the socket
    // and not the Peer.
    QPointer<QWebSocket> socket = peer.Socket.get();
    socket->close(code, reason);
    // A peer that never answers the close is cut off; its disconnection then frees it.
    QTimer::singleShot(CloseGrace, this, [socket] {
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) socket->abort();
    });
}

// Ends a connection over a protocol error. A peer that is already closing is left alone, so one
// connection is not counted twice here.
void HubServer::Fail(Peer& peer, const std::string& error) {
    if (!peer.Open) return;
    ++protocolFailures_;
    // The peer may linger until the close is answered, so its unread text is given back now.
    peer.Buffer.clear();
    peer.Buffer.shrink_to_fit();
    // After the handshake the error travels in a close record, type 7. Before it the client
    // expects a handshake answer, which has no type.
    if (peer.Handshaken) {
        SendTo(peer, R"({"type":7,"error":)" + Quoted(error) + "}" + Separator);
    } else {
        SendTo(peer, R"({"error":)" + Quoted(error) + "}" + Separator);
    }
    // A WebSocket close frame has room for 123 bytes of reason, so a long error is cut here; the
    // record sent before it has the full text.
    Close(peer, QWebSocketProtocol::CloseCodeProtocolError, QString::fromStdString(error).left(100));
}

// Adds up the frames of one message. With a maximum of 10, frames of 6 and 5 characters fail at
// the second, as 11 is over the limit, whether or not more would follow.
void HubServer::OnFrame(Peer& peer, const QString& frame, bool last) {
    if (!peer.Open) return;
    peer.MessageSize += frame.size();
    if (peer.MessageSize > settings_.MaximumMessageSize) {
        Fail(peer, "A message larger than " + std::to_string(settings_.MaximumMessageSize) + " characters.");
        return;
    }
    if (last) peer.MessageSize = 0;
}

// Cuts the buffer at the separators and handles the records in order. When a message brings one
// full record and the start of another, the second waits for the next message.
void HubServer::OnText(Peer& peer, const QString& text) {
    peer.MessageSize = 0;
    if (!peer.Open) return;
    peer.Buffer.append(text.toStdString());
    std::size_t end = 0;
    while ((end = peer.Buffer.find(Separator)) != std::string::npos) {
        // An oversized record is left in the buffer, so that the size check after the loop finds
        // it and fails the peer.
        if (static_cast<qsizetype>(end) > settings_.MaximumMessageSize) break;
        // A copy, because handling the record may fail the peer, which clears the buffer.
        const std::string record = peer.Buffer.substr(0, end);
        peer.Buffer.erase(0, end + 1);
        OnRecord(peer, record);
        // The record may have closed the connection, and whatever came after it is then ignored.
        if (!peer.Open) return;
    }
    // Also catches a record that keeps growing without ever sending its separator.
    if (static_cast<qsizetype>(peer.Buffer.size()) > settings_.MaximumMessageSize) {
        Fail(peer, "A record larger than " + std::to_string(settings_.MaximumMessageSize) + " characters.");
    }
}

void HubServer::OnHandshake(Peer& peer, const std::string& record) {
    // Parsed with exceptions off: bad JSON comes back as a discarded value, which the next check
    // turns into a failure.
    const nlohmann::json message = nlohmann::json::parse(record, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        Fail(peer, "The handshake is not a JSON object.");
        return;
    }
    const nlohmann::json* protocol = Member(message, "protocol");
    const nlohmann::json* version = Member(message, "version");
    // The types are checked first because get would throw on a mismatch.
    if (protocol == nullptr || !protocol->is_string() || version == nullptr || !version->is_number_integer()) {
        Fail(peer, "The handshake needs a text protocol and a whole-number version.");
        return;
    }
    if (protocol->get<std::string>() != "json" || version->get<std::int64_t>() != 1) {
        Fail(peer, "The protocol 'json' version 1 is the only one spoken here.");
        return;
    }
    // Stopped before the answer is sent or scheduled, so a long handshakeDelay_ can't run into the
    // time-out.
    if (peer.HandshakeTimer) peer.HandshakeTimer->stop();
    std::string answer = "{}";
    // A scripted refusal sends its error and leaves the peer open but not handshaken, so a further
    // record would be read as another handshake.
    if (handshakeRefusal_) {
        answer = R"({"error":)" + Quoted(*handshakeRefusal_) + "}";
    } else {
        peer.Handshaken = true;
        ++handshakes_;
    }
    const std::string text = answer + Separator;
    if (handshakeDelay_.count() > 0) {
        // The peer may be gone when the delay ends, and the QPointer is then null.
        QPointer<QWebSocket> socket = peer.Socket.get();
        QTimer::singleShot(handshakeDelay_, this, [socket, text] {
            if (socket) socket->sendTextMessage(QString::fromStdString(text));
        });
    } else {
        SendTo(peer, text);
    }
}

// Everything before the handshake is read as one; afterwards the type number decides: 1 is an
// invocation, 6 a ping, 7 a close. A malformed record ends the connection, whereas an error within
// an invocation fails that call alone.
void HubServer::OnRecord(Peer& peer, const std::string& record) {
    // The JSON reader would stop at a NUL and take what came before it for the whole record.
    if (record.find('\0') != std::string::npos) {
        Fail(peer, "A record with a NUL character.");
        return;
    }
    if (!peer.Handshaken) {
        OnHandshake(peer, record);
        return;
    }
    const nlohmann::json message = nlohmann::json::parse(record, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        Fail(peer, "A message that is not a JSON object.");
        return;
    }
    const nlohmann::json* type = Member(message, "type");
    if (type == nullptr || !type->is_number_integer()) {
        Fail(peer, "A message without a whole-number type.");
        return;
    }
    const std::int64_t kind = type->get<std::int64_t>();
    if (kind == 6) return;
    if (kind == 7) {
        Close(peer, QWebSocketProtocol::CloseCodeNormal, QString());
        return;
    }
    // Completions, stream items and acknowledgements from a client mean nothing to these hubs.
    if (kind != 1) return;
    const nlohmann::json* target = Member(message, "target");
    const nlohmann::json* invocationId = Member(message, "invocationId");
    const nlohmann::json* arguments = Member(message, "arguments");
    if (target == nullptr || !target->is_string()) {
        Fail(peer, "An invocation without a text target.");
        return;
    }
    // A missing or null id means that the client wants no completion. Both are passed on as empty
    // text, which Complete takes as a sign to send nothing.
    if (invocationId != nullptr && !invocationId->is_string() && !invocationId->is_null()) {
        Fail(peer, "An invocation id that is not text.");
        return;
    }
    if (arguments != nullptr && !arguments->is_array()) {
        Fail(peer, "Invocation arguments that are not an array.");
        return;
    }
    OnInvocation(peer, target->get<std::string>(),
                 invocationId != nullptr && invocationId->is_string() ? invocationId->get<std::string>() : "",
                 arguments != nullptr ? *arguments : nlohmann::json::array());
}

// The order matters: a call is logged first, then dropped if silent, then failed if a failure is
// pending, and only then carried out. Calls that got no answer can therefore still be counted, and
// a silent method doesn't use up its pending failure.
void HubServer::OnInvocation(Peer& peer, const std::string& method, const std::string& invocationId,
                             const nlohmann::json& arguments) {
    if (settings_.InvocationLogCapacity > 0) {
        invocations_.push_back(Invocation{peer.Id, method, arguments.dump()});
        while (invocations_.size() > settings_.InvocationLogCapacity) invocations_.pop_front();
    }
    if (silent_.contains(method)) return;
    if (method == "Ping" && ignorePing_) return;
    if (const auto failing = failNext_.find(method); failing != failNext_.end()) {
        // Copied because the erase destroys the stored text.
        const std::string error = failing->second;
        failNext_.erase(failing);
        Complete(peer, invocationId, error);
        return;
    }

    const auto texts = [&arguments]() -> std::optional<Market> {
        if (arguments.size() != 3) return std::nullopt;
        for (const auto& part : arguments) {
            if (!part.is_string()) return std::nullopt;
        }
        return Market{arguments[0].get<std::string>(), arguments[1].get<std::string>(),
                      arguments[2].get<std::string>()};
    };
    // Turns the one array argument into ticker ids. Every key is read before any subscription
    // changes, so a bad key in the middle leaves the peer's set as it was.
    const auto tickerIds = [&arguments]() -> std::optional<std::vector<std::string>> {
        if (arguments.size() != 1 || !arguments[0].is_array()) return std::nullopt;
        std::vector<std::string> ids;
        for (const auto& key : arguments[0]) {
            if (!key.is_object()) return std::nullopt;
            std::string parts[3];
            const char* names[3] = {"exchange", "symbol", "market"};
            for (int i = 0; i < 3; ++i) {
                const nlohmann::json* part = Member(key, names[i]);
                // A missing or null field counts as empty text; only a value of another type
                // spoils the call.
                if (part == nullptr || part->is_null()) continue;
                if (!part->is_string()) return std::nullopt;
                parts[i] = part->get<std::string>();
            }
            ids.push_back(TickerKey::ToId(parts[0], parts[1], parts[2]));
        }
        return ids;
    };
    const std::string bindingError = "Failed to invoke '" + method + "' due to an error on the server.";

    if (method == "Ping") {
        Complete(peer, invocationId, std::nullopt);
    } else if (method == "Subscribe" || method == "Unsubscribe") {
        const auto market = texts();
        if (!market) {
            Complete(peer, invocationId, bindingError);
        } else if (const auto refused = refusedMarkets_.find(*market);
                   method == "Subscribe" && refused != refusedMarkets_.end()) {
            Complete(peer, invocationId, refused->second);
        } else {
            if (method == "Subscribe") {
                // Being a set, it treats a second Subscribe to the same market like the first, and
                // one Unsubscribe ends it.
                peer.Markets.insert(*market);
            } else {
                peer.Markets.erase(*market);
            }
            Complete(peer, invocationId, std::nullopt);
        }
    } else if (method == "SubscribeMany" || method == "UnsubscribeMany") {
        const auto ids = tickerIds();
        if (!ids) {
            Complete(peer, invocationId, bindingError);
        } else {
            // An empty array is a valid call: nothing changes, and it completes without an error.
            for (const auto& id : *ids) {
                if (method == "SubscribeMany") {
                    peer.Tickers.insert(id);
                } else {
                    peer.Tickers.erase(id);
                }
            }
            Complete(peer, invocationId, std::nullopt);
        }
    } else {
        // An unknown method fails the call, not the connection.
        Complete(peer, invocationId, "Unknown hub method '" + method + "'");
    }
}

// Sends the type 3 record that settles a call. It carries an error or nothing, as these methods
// return no result.
void HubServer::Complete(Peer& peer, const std::string& invocationId, const std::optional<std::string>& error) {
    if (invocationId.empty()) return;
    std::string text = R"({"type":3,"invocationId":)" + Quoted(invocationId);
    if (error) text += R"(,"error":)" + Quoted(*error);
    text += "}";
    text += Separator;
    SendTo(peer, text);
}

// Does nothing once Open is false, so a parting record has to be sent before Close is called.
void HubServer::SendTo(Peer& peer, const std::string& text) {
    if (peer.Open && peer.Socket) peer.Socket->sendTextMessage(QString::fromStdString(text));
}

// The action must not add or remove peers, as the loop walks the map itself. Closing one is fine,
// because its removal is queued and runs later.
void HubServer::ForEachOpen(const std::function<void(Peer&)>& action) {
    for (auto& [id, peer] : peers_) {
        if (peer->Open) action(*peer);
    }
}

int HubServer::PushCandle(const std::string& exchange, const std::string& symbol, const std::string& market,
                          const CandleDto& candle) {
    return PushCandles(exchange, symbol, market, {candle}, 1);
}

// Builds the frames once and sends the same text to each subscribed peer. Five candles at two per
// frame make frames of 2, 2 and 1 records. The result counts peers, not candles, and with no
// candles the subscribed peers are counted although nothing is sent.
int HubServer::PushCandles(const std::string& exchange, const std::string& symbol, const std::string& market,
                           const std::vector<CandleDto>& candles, int perFrame) {
    const Market key{exchange, symbol, market};
    const std::string prefix = "[" + Quoted(exchange) + "," + Quoted(symbol) + "," + Quoted(market) + ",";
    std::vector<QString> frames;
    std::string frame;
    int inFrame = 0;
    for (const auto& candle : candles) {
        frame += InvocationText("ReceiveCandle", prefix + ApiJsonContext::Write(candle) + "]");
        // A perFrame below 1 works as 1.
        if (++inFrame >= std::max(1, perFrame)) {
            frames.push_back(QString::fromStdString(frame));
            frame.clear();
            inFrame = 0;
        }
    }
    if (!frame.empty()) frames.push_back(QString::fromStdString(frame));
    int reached = 0;
    ForEachOpen([&](Peer& peer) {
        if (!peer.Handshaken || !peer.Markets.contains(key)) return;
        for (const auto& text : frames) peer.Socket->sendTextMessage(text);
        ++reached;
    });
    return reached;
}

int HubServer::PushTicker(const TickerTickDto& tick) {
    // SubscribeMany builds its ids with the same function, so the two sides agree on the form.
    const std::string id = TickerKey::ToId(tick.Exchange(), tick.Symbol(), tick.Market());
    const std::string text = InvocationText("ReceiveTicker", "[" + ApiJsonContext::Write(tick) + "]");
    int reached = 0;
    ForEachOpen([&](Peer& peer) {
        if (!peer.Handshaken || !peer.Tickers.contains(id)) return;
        SendTo(peer, text);
        ++reached;
    });
    return reached;
}

// Reaches every open peer that finished the handshake, whatever it subscribed to.
int HubServer::Send(const std::string& target, const std::string& argumentsJson) {
    const std::string text = InvocationText(target, argumentsJson);
    int reached = 0;
    ForEachOpen([&](Peer& peer) {
        if (!peer.Handshaken) return;
        SendTo(peer, text);
        ++reached;
    });
    return reached;
}

// Adds no separator and checks nothing, so the text may be a partial or malformed record.
int HubServer::SendRaw(const QString& text) {
    int reached = 0;
    ForEachOpen([&](Peer& peer) {
        if (!peer.Handshaken) return;
        peer.Socket->sendTextMessage(text);
        ++reached;
    });
    return reached;
}

// Cuts the sockets without a close frame, so clients see a lost connection. Peers still waiting
// for their handshake are dropped as well.
void HubServer::DropConnections() {
    ForEachOpen([](Peer& peer) {
        peer.Open = false;
        peer.Socket->abort();
    });
}

// An empty account reaches the peers that were given none.
int HubServer::SendToAccount(const std::string& account, const std::string& target, const std::string& argumentsJson) {
    const std::string text = InvocationText(target, argumentsJson);
    int reached = 0;
    ForEachOpen([&](Peer& peer) {
        if (!peer.Handshaken || peer.Account != account) return;
        SendTo(peer, text);
        ++reached;
    });
    return reached;
}

void HubServer::CloseConnections(bool allowReconnect, std::optional<std::string> error) {
    std::string text = R"({"type":7)";
    if (error) text += R"(,"error":)" + Quoted(*error);
    // Written only when true, since the protocol takes a missing field as no.
    if (allowReconnect) text += R"(,"allowReconnect":true)";
    text += "}";
    text += Separator;
    ForEachOpen([&](Peer& peer) {
        SendTo(peer, text);
        Close(peer, QWebSocketProtocol::CloseCodeNormal, QString());
    });
}

// The map also holds peers that are closing or have not finished the handshake, and those don't
// count.
int HubServer::OpenConnections() const {
    return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](const auto& entry) {
        return entry.second->Open && entry.second->Handshaken;
    }));
}

// Sees only the calls still in the log: those beyond its capacity have been dropped, and a
// capacity of zero always gives 0.
int HubServer::CountInvocations(const std::string& method) const {
    return static_cast<int>(std::count_if(invocations_.begin(), invocations_.end(),
                                          [&](const Invocation& call) { return call.Method == method; }));
}

// Merges the sets of the open peers. A closing peer's markets vanish from the result at once,
// though its entry is still in the map.
std::set<HubServer::Market> HubServer::SubscribedMarkets() const {
    std::set<Market> markets;
    for (const auto& [id, peer] : peers_) {
        if (peer->Open) markets.insert(peer->Markets.begin(), peer->Markets.end());
    }
    return markets;
}

std::set<std::string> HubServer::SubscribedTickers() const {
    std::set<std::string> tickers;
    for (const auto& [id, peer] : peers_) {
        if (peer->Open) tickers.insert(peer->Tickers.begin(), peer->Tickers.end());
    }
    return tickers;
}

}  // namespace tavlin::devserver
