/*
 * Checks the text side of the hub protocol without a socket: cutting incoming text into records,
 * writing and decoding those records, and reading the negotiate answer with the addresses built
 * around it. Good input is compared field by field. Input that doesn't fit raises
 * HubTransportError, except in the splitter, which reports a refusal through its return value.
 * Limits on size, nesting and redirect hosts are tested here because they can be hit exactly, with
 * no server in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_core/hubs/protocol/HubErrors.h"
#include "client_core/hubs/protocol/HubMessage.h"
#include "client_core/hubs/protocol/HubNegotiation.h"
#include "client_core/hubs/protocol/HubRecordSplitter.h"
#include "core/json/Json.h"

namespace tavlin::testing {
namespace {

// Feeds the chunks to one splitter in order, as frames would arrive, and returns the records as
// copies, since a view is only lent for the callback. The splitter keeps its tail between calls,
// so a test can carry on with the same one.
std::vector<std::string> Split(HubRecordSplitter& splitter, const std::vector<std::string>& chunks,
                               bool* fits = nullptr) {
    std::vector<std::string> records;
    bool allFit = true;
    for (const auto& chunk : chunks) {
        // Feed stands to the left of && so that it runs for each chunk, even after an earlier one
        // was refused.
        allFit = splitter.Feed(chunk, [&](std::string_view record) { records.emplace_back(record); }) && allFit;
    }
    if (fits != nullptr) *fits = allFit;
    return records;
}

TEST(HubRecordSplitterTest, CutsAtTheSeparatorAndKeepsTheTailForTheNextFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> records;
        bool tail;
    };
    // The literals are broken after \x1e because a hex escape takes all hex digits that follow it:
    // \x1eb in one literal would be a single escape and not a separator and a b. Empty records are
    // passed on and not skipped; refusing them is left to the decoder.
    const Case cases[] = {
        {"one record", {"{\"type\":6}\x1e"}, {"{\"type\":6}"}, false},
        {"two in one frame",
         {"a\x1e"
          "b\x1e"},
         {"a", "b"},
         false},
        {"split across frames", {"{\"ty", "pe\":6}\x1e"}, {"{\"type\":6}"}, false},
        {"tail without terminator",
         {"a\x1e"
          "b"},
         {"a"},
         true},
        {"tail completed later",
         {"a\x1e"
          "b",
          "c\x1e"
          "d\x1e"},
         {"a", "bc", "d"},
         false},
        {"empty records", {"\x1e\x1e"}, {"", ""}, false},
    };
    for (const auto& c : cases) {
        HubRecordSplitter splitter(1024);
        EXPECT_EQ(Split(splitter, c.chunks), c.records) << c.name;
        EXPECT_EQ(splitter.HasTail(), c.tail) << c.name;
    }
}

TEST(HubRecordSplitterTest, RefusesRecordsAndTailsPastTheLimit) {
    // The limit counts a record without its separator: nine characters are too many for a limit of
    // 8, while the eight in the last case of this test still pass.
    HubRecordSplitter whole(8);
    bool fits = true;
    Split(whole, {std::string(9, 'x') + "\x1e"}, &fits);
    EXPECT_FALSE(fits);

    HubRecordSplitter growing(8);
    EXPECT_TRUE(Split(growing,
                      {"ok\x1e"
                       "abcd"},
                      &fits) == std::vector<std::string>{"ok"});
    EXPECT_TRUE(fits);
    // Four characters are held from the frame before, and six more make ten, past the limit of 8
    // although neither part is.
    Split(growing, {"efghij"}, &fits);  // an unterminated run that keeps growing is refused, not buffered
    EXPECT_FALSE(fits);
    // The refused run is dropped, so it takes up no memory afterwards.
    EXPECT_FALSE(growing.HasTail());

    HubRecordSplitter exact(8);
    EXPECT_EQ(Split(exact, {"12345678\x1e"}, &fits), std::vector<std::string>{"12345678"});
    EXPECT_TRUE(fits);
}

TEST(HubProtocolTest, WritesTheHandshakeInvocationAndPingRecords) {
    // The separator is part of what these methods return, so the text can go out as it is.
    // Invocation puts its third argument in unquoted, so that has to be a finished JSON list.
    EXPECT_EQ(HubProtocol::HandshakeRequest(), "{\"protocol\":\"json\",\"version\":1}\x1e");
    EXPECT_EQ(HubProtocol::Ping(), "{\"type\":6}\x1e");
    EXPECT_EQ(HubProtocol::Invocation("7", "Subscribe", "[\"Binance\",\"BTC_USDT\",\"Spot\"]"),
              "{\"type\":1,\"invocationId\":\"7\",\"target\":\"Subscribe\",\"arguments\":[\"Binance\",\"BTC_USDT\","
              "\"Spot\"]}\x1e");
}

// nullopt means that the server accepted, a text is its reason for refusing, and an error of null
// counts as none. A record with a type is an ordinary message and no handshake answer, so it is
// refused like broken JSON.
TEST(HubProtocolTest, ReadsTheHandshakeAnswer) {
    EXPECT_EQ(HubProtocol::ReadHandshakeResponse("{}"), std::nullopt);
    EXPECT_EQ(HubProtocol::ReadHandshakeResponse("{\"error\":\"Unsupported protocol\"}"), "Unsupported protocol");
    EXPECT_EQ(HubProtocol::ReadHandshakeResponse("{\"error\":null,\"minorVersion\":1}"), std::nullopt);
    for (const char* garbled :
         {"", "[]", "nope", "{\"type\":6}", "{\"error\":5}", "{\"error\":{}}", "{\"minorVersion\":\"1\"}"}) {
        EXPECT_THROW(HubProtocol::ReadHandshakeResponse(garbled), HubTransportError) << garbled;
    }
}

TEST(HubProtocolTest, DecodesEveryMessageKindItActsOn) {
    struct Case {
        const char* record;
        HubMessageType type;
        const char* invocationId;
        const char* target;
        std::size_t arguments;
        std::optional<std::string> error;
        bool allowReconnect;
    };
    // Members that are absent or null come out as an empty text, no arguments, no error and false.
    // An unknown type such as 42 is no failure: its number is kept in the enum and the visitor
    // decides what to do with it.
    const Case cases[] = {
        {R"({"type":1,"target":"ReceiveCandle","arguments":["a","b","c",{}]})", HubMessageType::Invocation, "",
         "ReceiveCandle", 4, std::nullopt, false},
        {R"({"type":1,"target":"SyncChanged"})", HubMessageType::Invocation, "", "SyncChanged", 0, std::nullopt, false},
        {R"({"type":3,"invocationId":"12","result":null})", HubMessageType::Completion, "12", "", 0, std::nullopt,
         false},
        {R"({"type":3,"invocationId":"3","error":"Unknown market"})", HubMessageType::Completion, "3", "", 0,
         "Unknown market", false},
        {R"({"type":6})", HubMessageType::Ping, "", "", 0, std::nullopt, false},
        {R"({"type":7,"error":"Server shutting down","allowReconnect":true})", HubMessageType::Close, "", "", 0,
         "Server shutting down", true},
        {R"({"type":7})", HubMessageType::Close, "", "", 0, std::nullopt, false},
        {R"({"type":3,"invocationId":"4","error":null})", HubMessageType::Completion, "4", "", 0, std::nullopt, false},
        {R"({"type":1,"invocationId":null,"target":"SyncChanged"})", HubMessageType::Invocation, "", "SyncChanged", 0,
         std::nullopt, false},
        {R"({"type":42,"whatever":1})", static_cast<HubMessageType>(42), "", "", 0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Without this flag, a Decode that never called the visitor would pass, because the checks
        // stand inside it.
        bool visited = false;
        HubProtocol::Decode(c.record, [&](const HubIncoming& message) {
            visited = true;
            EXPECT_EQ(message.Type, c.type) << c.record;
            EXPECT_EQ(message.InvocationId, c.invocationId) << c.record;
            EXPECT_EQ(message.Target, c.target) << c.record;
            EXPECT_EQ(HubArguments(message.Arguments).Count(), c.arguments) << c.record;
            EXPECT_EQ(message.Error, c.error) << c.record;
            EXPECT_EQ(message.AllowReconnect, c.allowReconnect) << c.record;
        });
        EXPECT_TRUE(visited) << c.record;
    }
}

TEST(HubProtocolTest, RefusesRecordsThatAreNotProtocolMessages) {
    // The NUL is added as a char because inside the literal it would end the string. A parser that
    // stops at the NUL would take this for a valid ping and miss the rest.
    const std::string withNul = std::string("{\"type\":6}") + '\0' + "junk";
    // The brackets are balanced, so this is no cut-off text; it has to end in an ordinary refusal
    // despite 200 levels of nesting.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const std::string garbled[] = {
        "",
        "{\"type\":1,\"target\":\"x\"",  // cut short
        "\xff\xfe{",
        "[1,2,3]",
        "{\"target\":\"ReceiveCandle\"}",  // no type
        "{\"type\":\"1\"}",                // type as text
        "{\"type\":1,\"arguments\":[]}",   // invocation without target
        "{\"type\":1,\"target\":\"X\",\"arguments\":{}}",
        "{\"type\":3}",  // completion without id
        "{\"type\":3,\"invocationId\":3}",
        "{\"type\":1,\"invocationId\":[],\"target\":\"X\"}",
        "{\"type\":3,\"invocationId\":\"3\",\"error\":42}",
        "{\"type\":7,\"error\":{}}",
        "{\"type\":7,\"allowReconnect\":\"true\"}",
        withNul,
        deep,
    };
    for (const auto& record : garbled) {
        // The visitor fails the test, so the error has to come before anything of the record is
        // handed on. The output below is cut to 40 characters to keep the nested record short.
        EXPECT_THROW(HubProtocol::Decode(record, [](const HubIncoming&) { FAIL() << "visited"; }), HubTransportError)
            << record.substr(0, 40);
    }
}

// A frame that is not JSON is refused with a message that quotes none of it: the frame may carry a
// strategy or an account's data, and the message goes on into the log and crash reports.
TEST(HubProtocolTest, AGarbledFrameIsRefusedWithoutQuotingIt) {
    // The text breaks off inside the argument, so parsing fails right at the words that must not
    // get out. An error that quotes the place of the fault would be caught here.
    const std::string frame = "{\"type\":1,\"target\":\"StrategySynced\",\"arguments\":[\"Secret sauce v2";
    try {
        HubProtocol::Decode(frame, [](const HubIncoming&) { FAIL() << "visited"; });
        ADD_FAILURE() << "decoded";
    } catch (const HubTransportError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.find("Secret"), std::string::npos) << message;
        EXPECT_EQ(message.find("sauce"), std::string::npos) << message;
    }
}

TEST(HubNegotiationTest, ReadsTheConnectionOrTheRedirect) {
    // WebSockets stands second in the list, so the whole list has to be searched. The token and
    // the id differ, so a mix-up of the two would show.
    const auto plain = HubNegotiation::Read(
        R"({"negotiateVersion":1,"connectionId":"abc","connectionToken":"tok+1","availableTransports":[{"transport":"ServerSentEvents"},{"transport":"WebSockets","transferFormats":["Text"]}]})");
    EXPECT_EQ(plain.ConnectionId, "abc");
    EXPECT_EQ(plain.ConnectionToken, "tok+1");
    EXPECT_TRUE(plain.OffersWebSockets);
    EXPECT_FALSE(plain.RedirectUrl);

    // A redirect needs no connection id, since the client has to negotiate again at the new
    // address.
    const auto redirect = HubNegotiation::Read(R"({"url":"http://127.0.0.1:9/hubs/candles","accessToken":"new"})");
    EXPECT_EQ(redirect.RedirectUrl, "http://127.0.0.1:9/hubs/candles");
    EXPECT_EQ(redirect.AccessToken, "new");

    // The cases are a refusal by the server, no WebSockets on offer, WebSockets without a
    // connection id, and two answers that aren't JSON objects.
    for (const char* refused : {R"({"error":"Negotiate refused"})",
                                R"({"connectionId":"a","availableTransports":[{"transport":"LongPolling"}]})",
                                R"({"availableTransports":[{"transport":"WebSockets"}]})", "<html>", "[]"}) {
        EXPECT_THROW(HubNegotiation::Read(refused), HubTransportError) << refused;
    }
}

TEST(HubNegotiationTest, FollowsRedirectsOnlyToTheConfiguredHost) {
    const QUrl configured("http://127.0.0.1:5000/hubs/candles");
    struct Case {
        const char* redirect;
        bool followed;
    };
    // Scheme, host and port all have to agree, while the path may differ. A relative address has
    // no host and is refused, and the last row shows that a host which merely starts like the
    // configured one isn't enough.
    const Case cases[] = {
        {"http://127.0.0.1:5000/hubs/candles-2", true},
        {"http://127.0.0.1:5001/hubs/candles", false},
        {"https://127.0.0.1:5000/hubs/candles", false},
        {"http://evil.example:5000/hubs/candles", false},
        {"/hubs/candles", false},
        {"http://127.0.0.1.evil.example:5000/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HubNegotiation::IsSameOrigin(configured, QUrl(c.redirect)), c.followed) << c.redirect;
    }
    // Host names compare without regard to case, and https without a port equals port 443.
    EXPECT_TRUE(HubNegotiation::IsSameOrigin(QUrl("https://api.example/hubs/user"), QUrl("https://API.example:443/x")));
}

TEST(HubNegotiationTest, BuildsTheNegotiateAndWebSocketAddresses) {
    const QUrl hub("https://api.example/base/hubs/candles");
    EXPECT_EQ(HubNegotiation::NegotiateUrl(hub).toString(),
              "https://api.example/base/hubs/candles/negotiate?negotiateVersion=1");
    // The token goes into the query percent-encoded, so a+b/c= becomes a%2Bb%2Fc%3D. A bare plus
    // could be read as a space by the server. The scheme follows the hub's: https gives wss, and
    // http gives ws.
    EXPECT_EQ(HubNegotiation::WebSocketUrl(hub, "a+b/c=").toString(QUrl::FullyEncoded),
              "wss://api.example/base/hubs/candles?id=a%2Bb%2Fc%3D");
    EXPECT_EQ(HubNegotiation::WebSocketUrl(QUrl("http://127.0.0.1:8/hubs/user"), "t").scheme(), "ws");
}

}  // namespace
}  // namespace tavlin::testing
