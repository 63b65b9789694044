/*
 * Sends malformed handshakes, messages and arguments to the hubs and checks who pays for them.
 * Broken protocol text costs the sender its connection, while arguments that don't fit a method
 * cost it an error completion and nothing more. Rows of a table go through one loop with a fresh
 * peer per row. Where a connection is to be closed for one bad message, a bystander on the same
 * hub must still answer a ping afterwards. The tests call Start() before they open a peer, because
 * the address, the token and the server belong to the fixture.
 */
#include <gtest/gtest.h>

#include <QString>

#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

// Ends a record of the JSON hub protocol. Text without it is an unfinished record, to which the
// next text is added.
const QString Rs = QStringLiteral("\x1e");

// The id goes into the JSON unescaped, so it must hold no quote or backslash. Callers find the
// answer by searching for this id.
QString PingInvocation(const QString& id) {
    return R"({"type":1,"invocationId":")" + id + R"(","target":"Ping","arguments":[]})" + Rs;
}

class HubServerBadInputTest : public DevServerTest {};

// Each of these breaks the protocol: the connection that sent it gets the protocol's error and is
// closed; the server, and a connection beside it, carry on.
TEST_F(HubServerBadInputTest, ABrokenMessageClosesOnlyItsConnectionWithTheProtocolError) {
    struct Case {
        const char* name;
        bool handshakeFirst;  // whether the bad text comes after a completed handshake
        QString text;
        bool binary = false;
    };
    // Ten characters past the limit on its own, so whatever it is put into is too long as well.
    const QString big(Limit + 10, 'x');
    const QString half(Limit / 2 + 10, 'y');
    // The NUL row starts with a valid ping, so a parser that stopped at the NUL would accept it.
    // The row without a separator must fail although its record never ends, which shows that the
    // limit doesn't wait for a whole record.
    const Case cases[] = {
        {"type is text", true, R"({"type":"1","invocationId":"1","target":"Ping","arguments":[]})" + Rs},
        {"type is a fraction", true, R"({"type":1.5,"invocationId":"1","target":"Ping","arguments":[]})" + Rs},
        {"type is missing", true, R"({"invocationId":"1","target":"Ping","arguments":[]})" + Rs},
        {"target is an object", true, R"({"type":1,"invocationId":"1","target":{"name":"Ping"},"arguments":[]})" + Rs},
        {"target is missing", true, R"({"type":1,"invocationId":"1","arguments":[]})" + Rs},
        {"invocationId is a number", true, R"({"type":1,"invocationId":7,"target":"Ping","arguments":[]})" + Rs},
        {"invocationId is an array", true, R"({"type":1,"invocationId":["7"],"target":"Ping","arguments":[]})" + Rs},
        {"arguments is an object", true, R"({"type":1,"invocationId":"1","target":"Ping","arguments":{}})" + Rs},
        {"not JSON", true, "garbage" + Rs},
        {"a JSON array", true, "[1,2,3]" + Rs},
        {"a NUL inside", true, QString(R"({"type":6})") + QChar(0) + "junk" + Rs},
        {"a record over the limit", true, R"({"type":1,"target":"Ping","arguments":[")" + big + "\"]}" + Rs},
        {"a message over the limit without a separator", true, big},
        {"a binary message", true, "\x01\x02", true},
        {"handshake protocol is a number", false, R"({"protocol":1,"version":1})" + Rs},
        {"handshake version is text", false, R"({"protocol":"json","version":"1"})" + Rs},
        {"handshake of another protocol", false, R"({"protocol":"messagepack","version":1})" + Rs},
        {"handshake is not JSON", false, "hello" + Rs},
        {"handshake is empty", false, "{}" + Rs},
        {"handshake over the limit", false, big},
    };
    Start();
    auto bystander = Connected("/hubs/candles");
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HubPeer peer(base, "/hubs/candles", token);
        ASSERT_TRUE(peer.Connected);
        if (c.handshakeFirst) {
            ASSERT_TRUE(peer.Handshake());
        }
        // A completed handshake may have left an answer in Received, so the error is recognised by
        // growth, not by the list being non-empty.
        const std::size_t before = peer.Received.size();
        if (c.binary) {
            peer.SendBinary(c.text.toUtf8());
        } else {
            peer.Send(c.text);
        }
        ASSERT_TRUE(peer.WaitClosed());
        // Must be an ASSERT: back() on an empty list is undefined.
        ASSERT_GT(peer.Received.size(), before) << "closed without the protocol's error";
        const QString last = peer.Received.back();
        EXPECT_TRUE(last.contains("\"error\"")) << last.toStdString();
        // The form of the error depends on the phase. After a handshake it comes in a close
        // message of type 7, as for "not JSON"; before one it is a handshake reply without a type,
        // as for "handshake is empty".
        EXPECT_EQ(last.contains("\"type\":7"), c.handshakeFirst) << last.toStdString();
        EXPECT_TRUE(last.endsWith(Rs));
        EXPECT_NE(peer.CloseCode, QWebSocketProtocol::CloseCodeNormal);

        // A new id per round, so an answer to an earlier ping can't pass for this one.
        const QString id = QString("bystander-%1").arg(++round);
        bystander->Send(PingInvocation(id));
        EXPECT_TRUE(bystander->Got("\"invocationId\":\"" + id + "\""));
    }
    EXPECT_TRUE(bystander->IsOpen());
    // 20 rows must give exactly 20 failures: no row counts twice, and the bystander's pings add
    // none.
    EXPECT_EQ(server->CandleHub().ProtocolFailures(), static_cast<int>(std::size(cases)));
}

// A message split over many small ones counts as one record: past the limit it fails the same way.
TEST_F(HubServerBadInputTest, ARecordGrowingOverManyMessagesIsCutAtTheLimit) {
    Start();
    auto peer = Connected("/hubs/tickers");
    // No part carries a separator, so the server has to add them up: 40 parts of 4,096 characters
    // make 163,840, which must stay above Limit for this test to work.
    const QString part(4 * 1024, 'z');
    for (int i = 0; i < 40 && !peer->Closed; ++i) {
        peer->Send(i == 0 ? R"({"type":1,"target":"Ping","arguments":[")" + part : part);
        // The sockets need the event loop to send and to notice the close. Without this turn,
        // Closed could not end the loop early.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_TRUE(peer->WaitClosed());
    EXPECT_TRUE(peer->Has("\"type\":7"));
}

// Arguments that don't bind get an error completion, as any hub method's failure does; the connection
// stays usable.
TEST_F(HubServerBadInputTest, ArgumentsOfTheWrongTypeGetAnErrorCompletion) {
    struct Case {
        const char* hub;
        QString invocation;
    };
    // These rows are well-formed records whose fault lies in the call: a wrong type inside a key,
    // a string or a number where a list or a key belongs, too few arguments, an unknown method.
    const Case cases[] = {
        {"/hubs/tickers",
         R"({"type":1,"invocationId":"a","target":"SubscribeMany","arguments":[[{"exchange":7,"symbol":"BTCUSDT","market":"spot"}]]})"},
        {"/hubs/tickers",
         R"({"type":1,"invocationId":"a","target":"SubscribeMany","arguments":[[{"exchange":"binance","symbol":{},"market":"spot"}]]})"},
        {"/hubs/tickers", R"({"type":1,"invocationId":"a","target":"UnsubscribeMany","arguments":["binance"]})"},
        {"/hubs/tickers", R"({"type":1,"invocationId":"a","target":"SubscribeMany","arguments":[[5]]})"},
        {"/hubs/candles", R"({"type":1,"invocationId":"a","target":"Subscribe","arguments":["Binance",1,"Spot"]})"},
        {"/hubs/candles", R"({"type":1,"invocationId":"a","target":"Subscribe","arguments":["Binance"]})"},
        {"/hubs/candles", R"({"type":1,"invocationId":"a","target":"NoSuchMethod","arguments":[]})"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invocation.toStdString());
        auto peer = Connected(c.hub);
        peer->Send(c.invocation + Rs);
        // The match stops before the error's text, so its wording may change freely.
        ASSERT_TRUE(peer->Got(R"("type":3,"invocationId":"a","error":)"));
        peer->Send(PingInvocation("after"));
        EXPECT_TRUE(peer->Got(R"({"type":3,"invocationId":"after"})"));
        EXPECT_TRUE(peer->IsOpen());
    }
    // A refused SubscribeMany must leave no subscription behind.
    EXPECT_TRUE(server->TickerHub().SubscribedTickers().empty());
    EXPECT_EQ(server->TickerHub().ProtocolFailures() + server->CandleHub().ProtocolFailures(), 0);
}

// A frame far beyond the limit is refused by the WebSocket layer before it is read; the server stays.
TEST_F(HubServerBadInputTest, AHugeFrameIsRefusedUnread) {
    Start();
    auto bystander = Connected("/hubs/candles");
    HubPeer peer(base, "/hubs/candles", token);
    ASSERT_TRUE(peer.Handshake());
    // About 21 million one-byte characters in one message. The test asks for the close but not for
    // a protocol error, since the hub doesn't get to see the text.
    peer.Send(QString(20 * 1024 * 1024, 'p'));
    ASSERT_TRUE(peer.WaitClosed(std::chrono::seconds(20)));
    bystander->Send(PingInvocation("still"));
    EXPECT_TRUE(bystander->Got(R"("invocationId":"still")"));
}

}  // namespace
}  // namespace tavlin::testing
