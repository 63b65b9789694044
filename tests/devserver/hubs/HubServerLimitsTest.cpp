/*
 * Checks the bounds on a hub connection's life: how long it may wait with its handshake, when an
 * idle one is pinged, which tokens and connection ids open it, and that it is freed once closed.
 * Tests that wait for a timer shorten it in QuickSettings() before Start(), so they finish in
 * fractions of a second.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QUrl>

#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

class HubServerLimitsTest : public DevServerTest {};

// Needs no server. Tests that set their own values would not notice a changed default.
TEST_F(HubServerLimitsTest, TheDefaultsAreTheProtocolsOwn) {
    const devserver::HubServerSettings defaults;
    EXPECT_EQ(defaults.KeepAliveInterval, std::chrono::seconds(15));
    EXPECT_EQ(defaults.HandshakeTimeout, std::chrono::seconds(15));
    EXPECT_EQ(defaults.MaximumMessageSize, 1024 * 1024);
}

TEST_F(HubServerLimitsTest, AConnectionWithoutAHandshakeIsClosedWhenItsTimeRunsOut) {
    auto settings = QuickSettings();
    settings.Hubs.HandshakeTimeout = std::chrono::milliseconds(300);
    Start(settings);
    HubPeer silent(base, "/hubs/candles", token);
    ASSERT_TRUE(silent.Connected);
    // Bytes alone must not hold off the deadline: this one has sent something, yet has to be
    // closed like the silent one.
    HubPeer half(base, "/hubs/candles", token);
    half.Send(R"({"protocol":"json",)");  // a handshake without its separator
    auto ready = Connected("/hubs/candles");
    ASSERT_TRUE(silent.WaitClosed());
    ASSERT_TRUE(half.WaitClosed());
    EXPECT_TRUE(silent.Has(R"({"error":)"));
    EXPECT_TRUE(half.Has(R"({"error":)"));
    // Gives a close of the third connection, had there been one, a chance to arrive before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ready->IsOpen()) << "a connection that shook hands in time has no deadline";
}

TEST_F(HubServerLimitsTest, TheServerPingsIdleConnections) {
    auto settings = QuickSettings();
    settings.Hubs.KeepAliveInterval = std::chrono::milliseconds(100);
    Start(settings);
    auto peer = Connected("/hubs/user");
    // Nothing asks for this record; the peer stays idle, so it can come from the timer alone.
    EXPECT_TRUE(peer->Got(QStringLiteral("{\"type\":6}\x1e"), std::chrono::seconds(3)));
}

// The user hub takes only access tokens the sign-in issued, and connection ids its negotiate issued,
// each once.
TEST_F(HubServerLimitsTest, TheUserHubTakesOnlyWhatTheServerIssued) {
    Start();
    EXPECT_EQ(Fetch("POST", QUrl(base + "/hubs/user/negotiate?negotiateVersion=1")).Status, 401);
    EXPECT_EQ(Fetch("POST", QUrl(base + "/hubs/user/negotiate?negotiateVersion=1"), {}, QByteArray("made-up")).Status,
              401);

    const HttpAnswer negotiate = Fetch("POST", QUrl(base + "/hubs/user/negotiate?negotiateVersion=1"), {}, token);
    ASSERT_EQ(negotiate.Status, 200);
    const QString id = QJsonDocument::fromJson(negotiate.Body).object().value("connectionToken").toString();
    QString ws = base;
    ws.replace(0, 4, "ws");
    const auto urlWith = [&](const QString& connection) {
        QUrl url(ws + "/hubs/user");
        // An id may hold +, / or =, and a bare + in a query can be read as a space.
        url.setQuery("id=" + QString::fromUtf8(QUrl::toPercentEncoding(connection)));
        return url;
    };

    // A good token with an id that negotiate didn't issue.
    HubPeer forged(urlWith("token+1/="), token);
    EXPECT_TRUE(forged.WaitClosed());
    // A real id with a bad token. The refusal must not use the id up, because the next peer opens
    // with it.
    HubPeer stranger(urlWith(id), QByteArray("made-up"));
    EXPECT_TRUE(stranger.WaitClosed());
    HubPeer first(urlWith(id), token);
    ASSERT_TRUE(first.Handshake());
    HubPeer again(urlWith(id), token);
    EXPECT_TRUE(again.WaitClosed()) << "a connection id opens one connection";
    EXPECT_TRUE(first.IsOpen());

    // The token may also come as the query parameter that browser clients use.
    const HttpAnswer second = Fetch("POST", QUrl(base + "/hubs/user/negotiate?negotiateVersion=1"), {}, token);
    const QString secondId = QJsonDocument::fromJson(second.Body).object().value("connectionToken").toString();
    QUrl withQuery = urlWith(secondId);
    withQuery.setQuery(withQuery.query() + "&access_token=" + QString::fromUtf8(QUrl::toPercentEncoding(token)));
    // No token is handed to the peer itself, so the handshake can succeed only through the query.
    HubPeer browser(withQuery, std::nullopt);
    EXPECT_TRUE(browser.Handshake());
}

// Connections that closed, by either side and for whatever reason, are freed.
TEST_F(HubServerLimitsTest, ClosedConnectionsAreFreed) {
    Start();
    devserver::HubServer& hub = server->CandleHub();
    // Four ways to end, fifty connections each. The peer's scope ends with the pass, which closes
    // those still open.
    for (int i = 0; i < 200; ++i) {
        HubPeer peer(base, "/hubs/candles", token);
        ASSERT_TRUE(peer.Connected);
        switch (i % 4) {
            case 0: break;  // closed by the client before the handshake
            case 1: ASSERT_TRUE(peer.Handshake()); break;
            case 2:
                ASSERT_TRUE(peer.Handshake());
                peer.Send(QStringLiteral("{\"type\":7}\x1e"));
                ASSERT_TRUE(peer.WaitClosed());
                break;
            case 3:
                peer.Send(QStringLiteral("nonsense\x1e"));
                ASSERT_TRUE(peer.WaitClosed());
                break;
        }
    }
    // Closing finishes in the event loop, hence a wait and not a plain comparison.
    EXPECT_TRUE(WaitFor([&] { return hub.HeldConnections() == 0; })) << hub.HeldConnections() << " still held";
}

}  // namespace
}  // namespace tavlin::testing
