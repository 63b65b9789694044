#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWebSocketProtocol>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerTickDto.h"
#include "devserver/http/HttpServer.h"
#include "devserver/hubs/HubServerSettings.h"

class QTimer;
class QWebSocket;

namespace tavlin::devserver {

// One hub of the server, mounted on an HttpServer at a hub path: negotiate, the WebSocket upgrade, the
// JSON hub protocol handshake, completions (and error completions) for Subscribe, Unsubscribe,
// SubscribeMany, UnsubscribeMany and Ping, pushes of ReceiveCandle, ReceiveTicker and any other
// message, keep-alive pings, and misbehaviour on command for the client tests. A connection that breaks
// the protocol (a field of the wrong type, a record or message over the size limit, no handshake in
// time) is closed with the protocol's error and freed; the others carry on. Lives on the server's thread.
//
//   HttpServer http;
//   HubServer candles(http, "/hubs/candles");
//   candles.RequireToken("token-1");
//   ... candles.PushCandle("Binance", "BTCUSDT", "Spot", candle);
class HubServer : public QObject {
public:
    using Market = std::tuple<std::string, std::string, std::string>;  // exchange, symbol, market as sent

    struct Invocation {
        int Connection = 0;
        std::string Method;
        std::string ArgumentsJson;
    };

    HubServer(HttpServer& server, QByteArray hubPath, HubServerSettings settings = {});
    ~HubServer() override;

    // Negotiate and the upgrade then need "Authorization: Bearer <token>"; negotiate answers 401 otherwise.
    void RequireToken(std::optional<QByteArray> token);
    // Decides who may negotiate and upgrade (AuthRoutes::HasValidAccessToken, say); replaces RequireToken.
    void RequireAuthorization(std::function<bool(const RecordedRequest&)> check) { authorization_ = std::move(check); }
    // Names the account of an upgrade (SyncRoutes::BearerOf, say), for SendToAccount.
    void IdentifyBy(std::function<std::string(const RecordedRequest&)> accountOf) { accountOf_ = std::move(accountOf); }
    // Replaces the negotiate answer (a redirect, an error, garbage); nothing restores the normal one.
    void SetNegotiateAnswer(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> answer);
    void SetHandshakeDelay(std::chrono::milliseconds delay) { handshakeDelay_ = delay; }
    // Answers the handshake with this error instead of accepting it; nothing accepts again.
    void RefuseHandshake(std::optional<std::string> error) { handshakeRefusal_ = std::move(error); }
    void SetIgnorePing(bool ignore) { ignorePing_ = ignore; }
    // Subscribe of this market gets an error completion with the text.
    void RefuseSubscription(const std::string& exchange, const std::string& symbol, const std::string& market,
                            std::string error);
    // The next invocation of the method gets an error completion with the text.
    void FailNext(const std::string& method, std::string error);
    // Invocations of the method get no completion at all while set.
    void SetSilent(const std::string& method, bool silent);
    // The server's own ping messages; zero sends none.
    void SetKeepAliveInterval(std::chrono::milliseconds interval);
    const HubServerSettings& Settings() const { return settings_; }

    // ReceiveCandle to every connection subscribed to the market; how many got it.
    int PushCandle(const std::string& exchange, const std::string& symbol, const std::string& market,
                   const CandleDto& candle);
    // Many candles of one market in frames of perFrame records, to every connection subscribed to it.
    int PushCandles(const std::string& exchange, const std::string& symbol, const std::string& market,
                    const std::vector<CandleDto>& candles, int perFrame);
    // ReceiveTicker to every connection that subscribed to the tick's ticker id.
    int PushTicker(const TickerTickDto& tick);
    // Any message to every connection: Send("SyncChanged"), Send("ResearchJobUpdated", R"(["..."])").
    int Send(const std::string& target, const std::string& argumentsJson = "[]");
    // The message to the connections of one account (as IdentifyBy named it).
    int SendToAccount(const std::string& account, const std::string& target, const std::string& argumentsJson = "[]");
    // Text as it is, to every connection (garbled frames, half records).
    int SendRaw(const QString& text);

    // Aborts every socket without a close message.
    void DropConnections();
    // Sends a close message, then closes every socket.
    void CloseConnections(bool allowReconnect, std::optional<std::string> error = std::nullopt);

    int Negotiations() const { return negotiations_; }
    int Upgrades() const { return upgrades_; }
    int Handshakes() const { return handshakes_; }
    int OpenConnections() const;
    // Connections still held, open or closing; closed ones are freed soon after they close.
    int HeldConnections() const { return static_cast<int>(peers_.size()); }
    // Connections closed for breaking the protocol.
    int ProtocolFailures() const { return protocolFailures_; }
    // The latest invocations (Settings().InvocationLogCapacity of them), oldest first.
    std::vector<Invocation> Invocations() const { return {invocations_.begin(), invocations_.end()}; }
    int CountInvocations(const std::string& method) const;
    void ClearInvocations() { invocations_.clear(); }
    // The markets that some open connection is subscribed to.
    std::set<Market> SubscribedMarkets() const;
    std::set<std::string> SubscribedTickers() const;
    // The Authorization header of the newest upgrade.
    std::optional<QByteArray> LastUpgradeAuthorization() const { return lastUpgradeAuthorization_; }

private:
    struct Peer;

    ScriptedResponse Negotiate(const RecordedRequest& request);
    void Accept(std::unique_ptr<QWebSocket> socket, const RecordedRequest& upgrade);
    void OnFrame(Peer& peer, const QString& frame, bool last);
    void OnText(Peer& peer, const QString& text);
    void OnRecord(Peer& peer, const std::string& record);
    void OnHandshake(Peer& peer, const std::string& record);
    void OnInvocation(Peer& peer, const std::string& method, const std::string& invocationId,
                      const nlohmann::json& arguments);
    void Complete(Peer& peer, const std::string& invocationId, const std::optional<std::string>& error);
    void SendTo(Peer& peer, const std::string& text);
    // Sends the close message with the error, closes the socket and counts a protocol failure.
    void Fail(Peer& peer, const std::string& error);
    // Closes the socket after what was sent; a peer that does not answer the close is cut off.
    void Close(Peer& peer, QWebSocketProtocol::CloseCode code, const QString& reason);
    void Forget(int peerId);
    void ForEachOpen(const std::function<void(Peer&)>& action);
    bool Authorized(const RecordedRequest& request) const;

    QByteArray hubPath_;
    HubServerSettings settings_;
    std::optional<QByteArray> requiredToken_;
    std::function<bool(const RecordedRequest&)> authorization_;
    std::function<std::string(const RecordedRequest&)> accountOf_;
    std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> negotiateAnswer_;
    std::chrono::milliseconds handshakeDelay_{0};
    std::optional<std::string> handshakeRefusal_;
    bool ignorePing_ = false;
    std::map<Market, std::string> refusedMarkets_;
    std::map<std::string, std::string> failNext_;
    std::set<std::string> silent_;
    int negotiations_ = 0;
    int upgrades_ = 0;
    int handshakes_ = 0;
    int protocolFailures_ = 0;
    int nextPeer_ = 1;
    std::deque<Invocation> invocations_;
    // The connection tokens negotiate handed out and no upgrade has used yet, oldest first.
    std::deque<std::string> connectionTokens_;
    std::optional<QByteArray> lastUpgradeAuthorization_;
    std::map<int, std::unique_ptr<Peer>> peers_;
    QTimer* keepAlive_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the routes outlive this object
};

}  // namespace tavlin::devserver
