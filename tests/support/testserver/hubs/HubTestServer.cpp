/*
 * Plays the server side of a SignalR hub, in its JSON protocol, on top of a TestServer. A client
 * negotiates for a token, brings it back in the WebSocket upgrade, sends a handshake record and
 * then invokes hub methods. Each connection is a Peer that holds its own subscriptions, and the
 * push methods reach only peers that have shaken hands and, for candles and tickers, subscribed.
 * Closed peers stay in the list with Open false, so code that sends or counts must check that
 * flag.
 */
#include "testserver/hubs/HubTestServer.h"

#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "api_contracts/market/TickerKey.h"
#include "api_contracts/registry/ApiJsonContext.h"

namespace tavlin::testing {

namespace {

// Ends every record of the protocol. One WebSocket message may hold several records or only part
// of one.
constexpr char Separator = '\x1e';

std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// argumentsJson goes in as it stands and must already be a JSON array: "ReceiveTicker" with [1]
// gives {"type":1,"target":"ReceiveTicker","arguments":[1]} and the separator.
std::string InvocationText(const std::string& target, const std::string& argumentsJson) {
    return R"({"type":1,"target":)" + Quoted(target) + R"(,"arguments":)" + argumentsJson + "}" + Separator;
}

}  // namespace

// One client connection. It can send and subscribe only after Handshaken is set, and once Open is
// false nothing more is sent to it.
struct HubTestServer::Peer {
    int Id = 0;
    std::unique_ptr<QWebSocket> Socket;
    bool Handshaken = false;
    bool Open = true;
    // Received text that hasn't been ended by a separator yet.
    std::string Buffer;
    std::set<Market> Markets;
    std::set<std::string> Tickers;
};

// The routes can't be taken off the server again, so they may be called after this hub is gone.
// Each handler therefore checks the weak pointer before it touches this object.
HubTestServer::HubTestServer(TestServer& server, QByteArray hubPath) : hubPath_(std::move(hubPath)) {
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
    // The timer is only set up here; pings start with SetKeepAliveInterval.
    keepAlive_ = new QTimer(this);
    connect(keepAlive_, &QTimer::timeout, this, [this] {
        ForEachOpen([this](Peer& peer) {
            // A ping before the handshake answer would be taken by the client for that answer, so
            // peers without a handshake are left out.
            if (peer.Handshaken) SendTo(peer, std::string(R"({"type":6})") + Separator);
        });
    });
}

HubTestServer::~HubTestServer() {
    *alive_ = false;
    // This makes the weak pointers held by the route handlers expire.
    alive_.reset();
    for (auto& peer : peers_) {
        if (peer->Socket) {
            // Disconnected before the abort, so that the abort's own signal doesn't call back into
            // a hub that is being destroyed.
            peer->Socket->disconnect(this);
            peer->Socket->abort();
        }
    }
}

void HubTestServer::RequireToken(std::optional<QByteArray> token) { requiredToken_ = std::move(token); }

void HubTestServer::SetNegotiateAnswer(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> answer) {
    negotiateAnswer_ = std::move(answer);
}

// Stays in force for every later Subscribe to this market, unlike FailNext, which is used up by
// one call.
void HubTestServer::RefuseSubscription(const std::string& exchange, const std::string& symbol,
                                       const std::string& market, std::string error) {
    refusedMarkets_[Market{exchange, symbol, market}] = std::move(error);
}

// Holds one error per method: a second call before the method is invoked replaces the first.
void HubTestServer::FailNext(const std::string& method, std::string error) { failNext_[method] = std::move(error); }

// Invocations of a silent method are still recorded, but they get no completion and change no
// subscription.
void HubTestServer::SetSilent(const std::string& method, bool silent) {
    if (silent) {
        silent_.insert(method);
    } else {
        silent_.erase(method);
    }
}

void HubTestServer::SetKeepAliveInterval(std::chrono::milliseconds interval) {
    if (interval.count() > 0) {
        keepAlive_->start(interval);
    } else {
        keepAlive_->stop();
    }
}

// A custom check, if set, decides alone. Otherwise the header must equal "Bearer " and the
// required token exactly, and a missing header fails.
bool HubTestServer::Authorized(const RecordedRequest& request) const {
    if (authorization_) return authorization_(request);
    if (!requiredToken_) return true;
    return request.Header("Authorization") == std::optional<QByteArray>("Bearer " + *requiredToken_);
}

ScriptedResponse HubTestServer::Negotiate(const RecordedRequest& request) {
    // Counted before any refusal, so the numbers in ids and tokens advance on failed attempts too:
    // after one 401 the next id is "connection-2".
    ++negotiations_;
    if (negotiateAnswer_) {
        // A scripted answer comes before the token check; returning nothing lets the normal
        // negotiation go on.
        if (auto answer = negotiateAnswer_(request)) return *answer;
    }
    if (!Authorized(request)) return ScriptedResponse::WithStatus(401);
    const std::string id = "connection-" + std::to_string(negotiations_);
    // The token holds characters that must survive the query string.
    const std::string token = "token+" + std::to_string(negotiations_) + "/=";
    nlohmann::json answer = {
        {"negotiateVersion", 1},
        {"connectionId", id},
        {"connectionToken", token},
        {"availableTransports",
         nlohmann::json::array({{{"transport", "WebSockets"}, {"transferFormats", {"Text", "Binary"}}}})},
    };
    return ScriptedResponse::Json(QByteArray::fromStdString(answer.dump()));
}

void HubTestServer::Accept(std::unique_ptr<QWebSocket> socket, const RecordedRequest& upgrade) {
    // Refused upgrades are counted as well, and their Authorization header is kept for the test to
    // look at.
    ++upgrades_;
    lastUpgradeAuthorization_ = upgrade.Header("Authorization");
    const QUrlQuery query(QString::fromUtf8(upgrade.Query));
    const QString id = query.queryItemValue("id", QUrl::FullyDecoded);
    // The id is compared after decoding, so "token%2B1%2F%3D" is read as "token+1/=". Only the
    // fixed start and end are checked, not the number, so the token of an earlier negotiation is
    // accepted too.
    if (!Authorized(upgrade) || !id.startsWith("token+") || !id.endsWith("/=")) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "unauthorized");
        // deleteLater keeps the socket alive until control is back in the event loop, instead of
        // destroying it right after close().
        socket.release()->deleteLater();
        return;
    }
    auto peer = std::make_unique<Peer>();
    peer->Id = nextPeer_++;
    peer->Socket = std::move(socket);
    // The plain pointer stays valid for the slots because the list holds each Peer by unique_ptr
    // and doesn't drop closed ones.
    Peer* raw = peer.get();
    connect(raw->Socket.get(), &QWebSocket::textMessageReceived, this,
            [this, raw](const QString& text) { OnText(*raw, text); });
    connect(raw->Socket.get(), &QWebSocket::disconnected, this, [raw] { raw->Open = false; });
    peers_.push_back(std::move(peer));
}

// Collects text and cuts it into records. If one message ends in {"type": and the next starts with
// 6} and a separator, they form one record. Each record leaves the buffer before it is handled.
void HubTestServer::OnText(Peer& peer, const QString& text) {
    peer.Buffer.append(text.toStdString());
    std::size_t end = 0;
    while ((end = peer.Buffer.find(Separator)) != std::string::npos) {
        const std::string record = peer.Buffer.substr(0, end);
        peer.Buffer.erase(0, end + 1);
        OnRecord(peer, record);
        // A record may have closed the connection; what follows it is then ignored.
        if (!peer.Open) return;
    }
}

void HubTestServer::OnRecord(Peer& peer, const std::string& record) {
    // Parsing without exceptions turns bad JSON into a discarded value, which closes the
    // connection as a protocol error.
    const nlohmann::json message = nlohmann::json::parse(record, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        peer.Open = false;
        peer.Socket->close(QWebSocketProtocol::CloseCodeProtocolError, "not JSON");
        return;
    }
    // Until a handshake succeeds, each record is read as a handshake request. An empty object
    // accepts it and an error text refuses it; after a refusal the socket stays open and
    // Handshaken stays false.
    if (!peer.Handshaken) {
        std::string answer = "{}";
        if (message.value("protocol", "") != "json" || message.value("version", 0) != 1) {
            answer = R"({"error":"The protocol 'json' version 1 is the only one spoken here."})";
        } else if (handshakeRefusal_) {
            answer = R"({"error":)" + Quoted(*handshakeRefusal_) + "}";
        } else {
            // The peer counts as connected from here on, even while its answer is held back by the
            // handshake delay.
            peer.Handshaken = true;
            ++handshakes_;
        }
        const std::string text = answer + Separator;
        if (handshakeDelay_.count() > 0) {
            // The client may leave during the delay, so the timer holds a pointer that turns null
            // with the socket.
            QPointer<QWebSocket> socket = peer.Socket.get();
            QTimer::singleShot(handshakeDelay_, this, [socket, text] {
                if (socket) socket->sendTextMessage(QString::fromStdString(text));
            });
        } else {
            SendTo(peer, text);
        }
        return;
    }
    const int type = message.value("type", 0);
    // Type 6 is a ping and needs no answer, and type 7 is the client's close message. Anything
    // else but an invocation, type 1, is ignored and not recorded.
    if (type == 6) return;
    if (type == 7) {
        peer.Open = false;
        peer.Socket->close();
        return;
    }
    if (type != 1) return;
    const std::string method = message.value("target", "");
    const std::string invocationId = message.value("invocationId", "");
    const nlohmann::json arguments = message.value("arguments", nlohmann::json::array());
    // Recorded before the checks below, so CountInvocations includes calls that are silenced,
    // failed or refused.
    invocations_.push_back(Invocation{peer.Id, method, arguments.dump()});
    // Silence is checked before a planned failure, so an error set with FailNext waits until the
    // method is no longer silent.
    if (silent_.contains(method)) return;
    if (method == "Ping" && ignorePing_) return;
    if (const auto failing = failNext_.find(method); failing != failNext_.end()) {
        // Copied out because erasing the entry destroys the text.
        const std::string error = failing->second;
        failNext_.erase(failing);
        Complete(peer, invocationId, error);
        return;
    }

    // Accepts exactly three strings, in the order exchange, symbol, market; anything else is
    // answered as a server error.
    const auto texts = [&arguments]() -> std::optional<Market> {
        if (!arguments.is_array() || arguments.size() != 3) return std::nullopt;
        for (const auto& part : arguments) {
            if (!part.is_string()) return std::nullopt;
        }
        return Market{arguments[0].get<std::string>(), arguments[1].get<std::string>(),
                      arguments[2].get<std::string>()};
    };
    // Expects one argument, a list of objects. A single entry that isn't an object rejects the
    // whole list before any subscription changes; a missing field is read as an empty string.
    const auto tickerIds = [&arguments]() -> std::optional<std::vector<std::string>> {
        if (!arguments.is_array() || arguments.size() != 1 || !arguments[0].is_array()) return std::nullopt;
        std::vector<std::string> ids;
        for (const auto& key : arguments[0]) {
            if (!key.is_object()) return std::nullopt;
            ids.push_back(TickerKey::ToId(key.value("exchange", ""), key.value("symbol", ""), key.value("market", "")));
        }
        return ids;
    };

    if (method == "Ping") {
        Complete(peer, invocationId, std::nullopt);
    } else if (method == "Subscribe" || method == "Unsubscribe") {
        const auto market = texts();
        if (!market) {
            Complete(peer, invocationId, "Failed to invoke '" + method + "' due to an error on the server.");
        } else if (const auto refused = refusedMarkets_.find(*market);
                   method == "Subscribe" && refused != refusedMarkets_.end()) {
            // Only Subscribe is refused. The market isn't added, so pushes for it pass this peer
            // by.
            Complete(peer, invocationId, refused->second);
        } else {
            if (method == "Subscribe") {
                peer.Markets.insert(*market);
            } else {
                peer.Markets.erase(*market);
            }
            // Sent after the set has changed, so a client that sees the completion is already
            // subscribed or unsubscribed.
            Complete(peer, invocationId, std::nullopt);
        }
    } else if (method == "SubscribeMany" || method == "UnsubscribeMany") {
        const auto ids = tickerIds();
        if (!ids) {
            Complete(peer, invocationId, "Failed to invoke '" + method + "' due to an error on the server.");
        } else {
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
        Complete(peer, invocationId, "Unknown hub method '" + method + "'");
    }
}

void HubTestServer::Complete(Peer& peer, const std::string& invocationId, const std::optional<std::string>& error) {
    // A client that leaves out the invocation id isn't waiting for a result, so none is sent.
    if (invocationId.empty()) return;
    std::string text = R"({"type":3,"invocationId":)" + Quoted(invocationId);
    if (error) text += R"(,"error":)" + Quoted(*error);
    text += "}";
    text += Separator;
    SendTo(peer, text);
}

void HubTestServer::SendTo(Peer& peer, const std::string& text) {
    if (peer.Open && peer.Socket) peer.Socket->sendTextMessage(QString::fromStdString(text));
}

void HubTestServer::ForEachOpen(const std::function<void(Peer&)>& action) {
    for (auto& peer : peers_) {
        if (peer->Open) action(*peer);
    }
}

int HubTestServer::PushCandle(const std::string& exchange, const std::string& symbol, const std::string& market,
                              const CandleDto& candle) {
    return PushCandles(exchange, symbol, market, {candle}, 1);
}

// Packs up to perFrame invocations into one WebSocket message: five candles at two per frame make
// messages of 2, 2 and 1. Values below 1 count as 1. Returns the number of peers reached, not of
// candles sent.
int HubTestServer::PushCandles(const std::string& exchange, const std::string& symbol, const std::string& market,
                               const std::vector<CandleDto>& candles, int perFrame) {
    const Market key{exchange, symbol, market};
    const std::string prefix = "[" + Quoted(exchange) + "," + Quoted(symbol) + "," + Quoted(market) + ",";
    std::vector<QString> frames;
    std::string frame;
    int inFrame = 0;
    for (const auto& candle : candles) {
        frame += InvocationText("ReceiveCandle", prefix + ApiJsonContext::Write(candle) + "]");
        if (++inFrame >= std::max(1, perFrame)) {
            frames.push_back(QString::fromStdString(frame));
            frame.clear();
            inFrame = 0;
        }
    }
    // Sends along the last, partly filled frame.
    if (!frame.empty()) frames.push_back(QString::fromStdString(frame));
    int reached = 0;
    ForEachOpen([&](Peer& peer) {
        if (!peer.Handshaken || !peer.Markets.contains(key)) return;
        for (const auto& text : frames) peer.Socket->sendTextMessage(text);
        ++reached;
    });
    return reached;
}

int HubTestServer::PushTicker(const TickerTickDto& tick) {
    // The same key function as in SubscribeMany, so a tick finds the peers that asked for its
    // ticker.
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

// Goes to every open peer with a handshake, whatever it subscribed to.
int HubTestServer::Send(const std::string& target, const std::string& argumentsJson) {
    const std::string text = InvocationText(target, argumentsJson);
    int reached = 0;
    ForEachOpen([&](Peer& peer) {
        if (!peer.Handshaken) return;
        SendTo(peer, text);
        ++reached;
    });
    return reached;
}

// Adds no separator, so a test can send broken, partial or joined records.
int HubTestServer::SendRaw(const QString& text) {
    int reached = 0;
    ForEachOpen([&](Peer& peer) {
        if (!peer.Handshaken) return;
        peer.Socket->sendTextMessage(text);
        ++reached;
    });
    return reached;
}

// Ends the connections without a close message or closing handshake, as a lost network would.
void HubTestServer::DropConnections() {
    ForEachOpen([](Peer& peer) {
        peer.Open = false;
        peer.Socket->abort();
    });
}

// Announces the end with a type 7 record before closing. allowReconnect is written only when true,
// since leaving it out means false.
void HubTestServer::CloseConnections(bool allowReconnect, std::optional<std::string> error) {
    std::string text = R"({"type":7)";
    if (error) text += R"(,"error":)" + Quoted(*error);
    if (allowReconnect) text += R"(,"allowReconnect":true)";
    text += "}";
    text += Separator;
    ForEachOpen([&](Peer& peer) {
        // Must come before Open is cleared, because SendTo skips closed peers.
        SendTo(peer, text);
        peer.Open = false;
        peer.Socket->close();
    });
}

int HubTestServer::OpenConnections() const {
    return static_cast<int>(
        std::count_if(peers_.begin(), peers_.end(), [](const auto& peer) { return peer->Open && peer->Handshaken; }));
}

int HubTestServer::CountInvocations(const std::string& method) const {
    return static_cast<int>(std::count_if(invocations_.begin(), invocations_.end(),
                                          [&](const Invocation& call) { return call.Method == method; }));
}

// Joins the sets of the open peers. A market that two of them hold appears once and stays until
// both have left it or closed.
std::set<HubTestServer::Market> HubTestServer::SubscribedMarkets() const {
    std::set<Market> markets;
    for (const auto& peer : peers_) {
        if (peer->Open) markets.insert(peer->Markets.begin(), peer->Markets.end());
    }
    return markets;
}

std::set<std::string> HubTestServer::SubscribedTickers() const {
    std::set<std::string> tickers;
    for (const auto& peer : peers_) {
        if (peer->Open) tickers.insert(peer->Tickers.begin(), peer->Tickers.end());
    }
    return tickers;
}

}  // namespace tavlin::testing
