#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerTickDto.h"
#include "testserver/TestServer.h"

class QTimer;
class QWebSocket;

namespace tavlin::testing {

// The hub side of the loopback server, mounted on a TestServer at a hub path: negotiate, the WebSocket
// upgrade, the JSON hub protocol handshake, completions (and error completions) for Subscribe,
// Unsubscribe, SubscribeMany, UnsubscribeMany and Ping, pushes of ReceiveCandle, ReceiveTicker and any
// other message, and misbehaviour on command. Lives on the TestServer's thread.
//
//   TestServer http;
//   HubTestServer candles(http, "/hubs/candles");
//   candles.RequireToken("token-1");
//   ... candles.PushCandle("Binance", "BTCUSDT", "Spot", candle);
class HubTestServer : public QObject {
public:
    using Market = std::tuple<std::string, std::string, std::string>;  // exchange, symbol, market as sent

    struct Invocation {
        int Connection = 0;
        std::string Method;
        std::string ArgumentsJson;
    };

    HubTestServer(TestServer& server, QByteArray hubPath);
    ~HubTestServer() override;

    // Negotiate and the upgrade then need "Authorization: Bearer <token>"; negotiate answers 401 otherwise.
    void RequireToken(std::optional<QByteArray> token);
    // Decides who may negotiate and upgrade (AuthRoutes::HasValidAccessToken, say); replaces RequireToken.
    void RequireAuthorization(std::function<bool(const RecordedRequest&)> check) { authorization_ = std::move(check); }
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
    // The server's own ping frames; zero sends none.
    void SetKeepAliveInterval(std::chrono::milliseconds interval);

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
    std::vector<Invocation> Invocations() const { return invocations_; }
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
    void OnText(Peer& peer, const QString& text);
    void OnRecord(Peer& peer, const std::string& record);
    void Complete(Peer& peer, const std::string& invocationId, const std::optional<std::string>& error);
    void SendTo(Peer& peer, const std::string& text);
    void ForEachOpen(const std::function<void(Peer&)>& action);
    bool Authorized(const RecordedRequest& request) const;

    QByteArray hubPath_;
    std::optional<QByteArray> requiredToken_;
    std::function<bool(const RecordedRequest&)> authorization_;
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
    int nextPeer_ = 1;
    std::vector<Invocation> invocations_;
    std::optional<QByteArray> lastUpgradeAuthorization_;
    std::vector<std::unique_ptr<Peer>> peers_;
    QTimer* keepAlive_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the routes outlive this object
};

}  // namespace tavlin::testing
