/*
 * Drives a HubConnection through real HTTP and WebSocket traffic against a scriptable hub on a
 * loopback server. The fixture holds the server, the hub, a captured log and one list of events.
 * Make wires a new connection to them, Start brings it up, and the tests then script the hub with
 * drops, raw records or refusals and wait until the state or the events show the reaction. The
 * event list is shared by the connections a test makes, so the loops clear it at the start of each
 * round. Options are handed over in Make, so a test has to change them before that call. The
 * builder test at the end needs no server.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HubTestSupport.h"
#include "client_core/hubs/ForeverRetryPolicy.h"
#include "client_core/hubs/HubConnectionBuilderExtensions.h"
#include "client_core/hubs/protocol/HubConnection.h"
#include "client_core/hubs/protocol/HubErrors.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;

// One connection to a hub of the loopback server, with what its events said.
class HubConnectionTest : public HubTest {
protected:
    // The token required here is the one Make sends by default, so a test sees a refusal only
    // after changing one of the two.
    HubConnectionTest() : hub_(http_, "/hubs/test") {
        hub_.RequireToken("secret-token");
        std::tie(log_, logger_) = CapturedLog::Make("HubConnection");
    }

    // Builds a connection that isn't started yet. A token of nullopt makes the provider answer
    // with none, and reconnect = false leaves the policy null, so that a lost connection closes
    // instead of coming back.
    std::shared_ptr<HubConnection> Make(std::optional<QString> token = QString("secret-token"), bool reconnect = true) {
        // The token is captured by value because the provider outlives this call. A coroutine
        // lambda reads its captures through the closure, not from its own frame, so the closure
        // has to live until the task is done.
        auto provider = [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
        std::shared_ptr<const IHubRetryPolicy> policy;
        if (reconnect) {
            // The steps replace the default delays of seconds: the first retry comes at once, the
            // next ones after 20 ms and 50 ms, so a reconnect fits easily into the tests' waits.
            policy = std::make_shared<const ForeverRetryPolicy>(
                std::vector<milliseconds>{milliseconds(0), milliseconds(20), milliseconds(50)});
        }
        auto connection =
            HubConnection::Make(QUrl(http_.BaseUrl() + "/hubs/test"), provider, policy, options_, logger_);
        // An event is stored as its name, with the error text after the colon. A null exception
        // leaves that text empty, so a requested stop reads exactly "closed:" and a lost
        // connection reads longer.
        connection->OnReconnecting([this](const std::exception* e) {
            events_.push_back(std::string("reconnecting:") + (e ? e->what() : ""));
        });
        connection->OnReconnected([this](const QString&) { events_.push_back("reconnected"); });
        connection->OnClosed(
            [this](const std::exception* e) { events_.push_back(std::string("closed:") + (e ? e->what() : "")); });
        return connection;
    }

    // Brings the connection up and waits until the hub counts exactly one open connection, so an
    // earlier one must be gone by then. A failing ASSERT returns from this helper only: the
    // failure is recorded, but the calling test runs on.
    void Start(const std::shared_ptr<HubConnection>& connection) {
        RunTask(connection->StartAsync());
        ASSERT_EQ(connection->State(), HubConnectionState::Connected);
        ASSERT_TRUE(WaitUntil([&] { return hub_.OpenConnections() == 1; }));
    }

    // The numbers are chosen against the delays in the tests. A handshake delayed by 3,000 ms runs
    // into the 800 ms timeout, a server timeout of 5 s stays out of the way unless a test lowers
    // it, and 16 * 1024 is a limit that a text of 20,000 characters passes.
    HubConnectionOptions options_ = [] {
        HubConnectionOptions options;
        options.HandshakeTimeout = milliseconds(800);
        options.KeepAliveInterval = milliseconds(100);
        options.ServerTimeout = milliseconds(5'000);
        options.MaximumMessageSize = 16 * 1024;
        return options;
    }();
    // Has to stand before hub_, which takes it in its constructor. Members are destroyed in
    // reverse order, so the hub also goes before its server.
    TestServer http_;
    devserver::HubServer hub_;
    std::shared_ptr<CapturedLog> log_;
    Logger logger_;
    // Filled in the order the events arrive. The handlers reach it through this, so they must not
    // run after the fixture is gone.
    std::vector<std::string> events_;
};

TEST_F(HubConnectionTest, NegotiatesWithTheBearerTokenThenUpgradesAndShakesHands) {
    auto connection = Make();
    Start(connection);
    EXPECT_EQ(hub_.Negotiations(), 1);
    EXPECT_EQ(hub_.Handshakes(), 1);
    EXPECT_EQ(hub_.LastUpgradeAuthorization(), QByteArray("Bearer secret-token"));
    const auto negotiate = http_.RequestsTo("/hubs/test/negotiate");
    ASSERT_EQ(negotiate.size(), 1u);
    EXPECT_EQ(negotiate[0].Method, "POST");
    EXPECT_EQ(negotiate[0].Query, "negotiateVersion=1");
    EXPECT_EQ(connection->ConnectionId(), "connection-1");
    // State and event are checked right after this call with no wait, so Stop has to finish its
    // work before it returns.
    connection->Stop();
    EXPECT_EQ(connection->State(), HubConnectionState::Disconnected);
    EXPECT_EQ(events_, std::vector<std::string>{"closed:"});
}

// A failed start leaves the object Disconnected and usable, so the same connection starts once the
// hub accepts its token. Starting one that is already connected is a caller's mistake and raises
// InvalidOperationError, not a transport error.
TEST_F(HubConnectionTest, AStartThatFailsCanBeRepeated) {
    auto wrong = Make(QString("other-token"));
    EXPECT_THROW(RunTask(wrong->StartAsync()), HubTransportError);  // negotiate answers 401
    EXPECT_EQ(wrong->State(), HubConnectionState::Disconnected);
    hub_.RequireToken("other-token");
    RunTask(wrong->StartAsync());
    EXPECT_EQ(wrong->State(), HubConnectionState::Connected);

    auto busy = Make();
    // Start expects exactly one open connection at the hub, so the first one has to be stopped
    // before busy comes up.
    RunTask(wrong->StopAsync());
    // The hub last asked for other-token, while busy sends secret-token; with no token required it
    // gets in.
    hub_.RequireToken(std::nullopt);
    Start(busy);
    EXPECT_THROW(RunTask(busy->StartAsync()), InvalidOperationError);
}

TEST_F(HubConnectionTest, AHandshakeThatNeverComesTimesOutAndARefusedOneFails) {
    // The hub would answer after 3,000 ms, but the options allow 800 ms, so the client gives up
    // first and has to fall back to Disconnected.
    hub_.SetHandshakeDelay(milliseconds(3'000));
    auto slow = Make();
    EXPECT_THROW(RunTask(slow->StartAsync()), HubTransportError);
    EXPECT_EQ(slow->State(), HubConnectionState::Disconnected);

    hub_.SetHandshakeDelay(milliseconds(0));
    hub_.RefuseHandshake("Protocol refused");
    auto refused = Make();
    try {
        RunTask(refused->StartAsync());
        FAIL() << "started";
    } catch (const HubTransportError& error) {
        // The reason given by the hub has to survive in the error text; the words around it are
        // left open.
        EXPECT_NE(std::string(error.what()).find("Protocol refused"), std::string::npos);
    }
}

TEST_F(HubConnectionTest, AStopTokenEndsAStartUnderWay) {
    hub_.SetHandshakeDelay(milliseconds(3'000));
    auto connection = Make();
    HubStopSource stop;
    // 50 ms is well before the 800 ms handshake timeout, so HubCanceledError shows that the token
    // ended the start and not the timeout.
    stop.StopAfter(milliseconds(50));
    EXPECT_THROW(RunTask(connection->StartAsync(stop.Token())), HubCanceledError);
    EXPECT_EQ(connection->State(), HubConnectionState::Disconnected);
}

TEST_F(HubConnectionTest, NegotiateRedirectsAreFollowedOnlyOnTheSameHost) {
    hub_.RequireToken(std::nullopt);
    const QString sameHost = http_.BaseUrl() + "/hubs/test";
    int answered = 0;
    hub_.SetNegotiateAnswer([&](const RecordedRequest&) -> std::optional<ScriptedResponse> {
        // Only the first negotiate is redirected. The address points back to the same hub, so
        // without this line the client would be sent round again at each negotiate; nullopt leaves
        // the answer to the hub.
        if (answered++ > 0) return std::nullopt;
        return ScriptedResponse::Json("{\"url\":\"" + sameHost.toUtf8() + "\",\"accessToken\":\"redirected\"}");
    });
    auto followed = Make(std::nullopt);
    Start(followed);
    // The connection was made without a token, so this one can only come from the redirect's
    // accessToken.
    EXPECT_EQ(hub_.LastUpgradeAuthorization(), QByteArray("Bearer redirected"));

    // The .invalid domain is reserved and doesn't resolve, so a failed start alone would prove
    // little. The check of the error text tells a refusal by the client from a failed lookup.
    hub_.SetNegotiateAnswer([](const RecordedRequest&) -> std::optional<ScriptedResponse> {
        return ScriptedResponse::Json(R"({"url":"http://elsewhere.invalid/hubs/test","accessToken":"x"})");
    });
    // Taken before the attempt, because the first half of the test has already upgraded. An
    // unchanged count shows that the refused start ended at negotiation.
    const int upgrades = hub_.Upgrades();
    auto refused = Make();
    try {
        RunTask(refused->StartAsync());
        FAIL() << "followed a redirect to another host";
    } catch (const HubTransportError& error) {
        EXPECT_NE(std::string(error.what()).find("another host"), std::string::npos);
    }
    EXPECT_EQ(hub_.Upgrades(), upgrades);
}

// Three outcomes are kept apart: a completion without error ends the task, one with an error
// raises HubError, and a connection that isn't up raises HubTransportError. A caller can thus tell
// a refused call from a missing link.
TEST_F(HubConnectionTest, InvocationsCompleteOrRaiseTheServersError) {
    auto connection = Make();
    Start(connection);
    RunTask(connection->InvokeAsync("Subscribe", std::string("Binance"), std::string("BTC_USDT"), std::string("Spot")));
    EXPECT_EQ(hub_.SubscribedMarkets(), (std::set<devserver::HubServer::Market>{{"Binance", "BTC_USDT", "Spot"}}));
    hub_.FailNext("Subscribe", "Unknown market");
    try {
        RunTask(connection->InvokeAsync("Subscribe", std::string("Nope"), std::string("X"), std::string("Spot")));
        FAIL() << "no error";
    } catch (const HubError& error) {
        // The whole text is compared, so HubError has to carry the server's message with nothing
        // added.
        EXPECT_STREQ(error.what(), "Unknown market");
    }
    EXPECT_THROW(RunTask(connection->InvokeAsync("NoSuchMethod")), HubError);

    auto idle = Make();
    EXPECT_THROW(RunTask(idle->InvokeAsync("Ping")), HubTransportError);  // never started
}

TEST_F(HubConnectionTest, PendingInvocationsFailWhenTheTransportDrops) {
    auto connection = Make();
    Start(connection);
    // A silent method is counted by the hub but gets no completion, which keeps the invocation
    // pending until the drop.
    hub_.SetSilent("Ping", true);
    auto ping = connection->InvokeAsync("Ping");
    // The call is under way although nobody awaits it yet. The drop must not come before the hub
    // has the call, or the test would cover an invocation that was never sent.
    ASSERT_TRUE(WaitUntil([&] { return hub_.CountInvocations("Ping") == 1; }));
    hub_.DropConnections();
    EXPECT_THROW(RunTask(std::move(ping)), HubTransportError);
    ASSERT_TRUE(WaitUntil([&] { return connection->State() == HubConnectionState::Connected; }));
    ASSERT_GE(events_.size(), 2u);
    // With position 0, rfind can match only at the very start, so this is a test for the prefix;
    // the reason after the colon is left open.
    EXPECT_EQ(events_[0].rfind("reconnecting:", 0), 0u);
    EXPECT_EQ(events_[1], "reconnected");
    EXPECT_EQ(hub_.Negotiations(), 2);  // every reconnect negotiates again
}

TEST_F(HubConnectionTest, TypedHandlersGetTheirArgumentsAndMisfitsAreDroppedWithALogLine) {
    auto connection = Make();
    std::vector<std::string> received;
    connection->On<std::string, CandleDto>("Candle", [&](const std::string& key, const CandleDto& candle) {
        received.push_back(key + "@" + std::to_string(candle.Close()));
    });
    connection->On<>("Nothing", [&] { received.push_back("nothing"); });
    Start(connection);
    hub_.Send("Candle", R"(["k",{"openTime":"2024-05-01T13:45:00Z","timeFrame":{"value":"1m"},"close":"2.5"}])");
    hub_.Send("Candle", R"(["k"])");                   // too few
    hub_.Send("Candle", R"([1,{}])");                  // wrong type
    hub_.Send("Candle", R"(["k",{"close":"many"}])");  // member that doesn't read
    hub_.Send("Unknown", "[]");
    hub_.Send("Nothing");
    // "Nothing" was sent last and messages are handled in order, so once it has arrived the
    // misfits before it are dealt with and the log counts below are final.
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<std::string>{"k@2.500000", "nothing"}));
    EXPECT_EQ(log_->Count(LogLevel::Warning, "the arguments of Candle didn't bind"), 3u);
    EXPECT_EQ(log_->Count(LogLevel::Warning, "no handler for Unknown"), 1u);
    EXPECT_EQ(connection->State(), HubConnectionState::Connected);
}

TEST_F(HubConnectionTest, UnknownMessageTypesAreIgnoredAndAGarbledRecordEndsTheTransport) {
    auto connection = Make();
    int pings = 0;
    connection->On<>("Tick", [&] { ++pings; });
    Start(connection);
    // The \x1e at the end is the separator that closes each record. Both raw records are
    // well-formed JSON with a numeric type, so they must cost neither the connection nor an event.
    hub_.SendRaw("{\"type\":99}\x1e");
    hub_.SendRaw("{\"type\":2,\"invocationId\":\"1\",\"item\":1}\x1e");
    // Serves as a marker: when it arrives, both records before it have been read.
    hub_.Send("Tick");
    ASSERT_TRUE(WaitUntil([&] { return pings == 1; }));
    EXPECT_EQ(connection->State(), HubConnectionState::Connected);
    EXPECT_EQ(log_->Count(LogLevel::Warning, "unknown type 99"), 1u);
    EXPECT_TRUE(events_.empty());

    // The NUL is added as a QChar because inside the literal it would end the text on conversion.
    // The last entry is an empty record, which counts as garbled too.
    const QString garbled[] = {
        "not json\x1e", "{\"type\":1,\"target\":\x1e", "[1,2]\x1e", QString("{\"type\":6}") + QChar(0) + "\x1e", "\x1e",
    };
    for (const auto& text : garbled) {
        events_.clear();
        hub_.SendRaw(text);
        // Each record costs one drop and one reconnect, so exactly two events. Waiting for the
        // second also makes sure that the next round has an open connection to send on.
        ASSERT_TRUE(WaitUntil([&] { return events_.size() == 2; })) << text.toStdString();
        EXPECT_EQ(events_[0].rfind("reconnecting:The hub sent", 0), 0u) << events_[0];
        EXPECT_EQ(events_[1], "reconnected");
    }
    // The handler was registered before the first start and still fires after five reconnects.
    hub_.Send("Tick");
    ASSERT_TRUE(WaitUntil([&] { return pings == 2; }));
}

TEST_F(HubConnectionTest, AMessagePastTheSizeLimitClosesTheTransportAndItReconnects) {
    struct Case {
        const char* name;
        QString text;
    };
    // The limit is 16,384. The first text passes it in one frame. The second has no separator and
    // 10,000 characters, so only sending it twice, 20,000 in all, passes the limit, and the client
    // has to count what it holds across frames.
    const Case cases[] = {
        {"one huge frame", "{\"type\":1,\"target\":\"X\",\"arguments\":[\"" + QString(20'000, 'x') + "\"]}\x1e"},
        {"a tail that never ends", QString(10'000, 'y')},
    };
    for (const auto& c : cases) {
        events_.clear();
        auto connection = Make();
        Start(connection);
        hub_.SendRaw(c.text);
        if (c.text.size() < 16 * 1024) hub_.SendRaw(c.text);  // the second half-record passes the limit
        ASSERT_TRUE(WaitUntil([&] { return events_.size() >= 2; })) << c.name;
        EXPECT_EQ(events_[0].rfind("reconnecting:", 0), 0u) << c.name;
        EXPECT_EQ(events_[1], "reconnected") << c.name;
        connection->Stop();
        // Start in the next round expects exactly one open connection, so the hub must have let go
        // of this one.
        ASSERT_TRUE(WaitUntil([&] { return hub_.OpenConnections() == 0; }));
    }
}

TEST_F(HubConnectionTest, ASixteenMegabyteMessageIsRefusedUnderTheDefaultLimit) {
    // The fixture's small limit would hide the default, so the default is put back before Make
    // passes the options on.
    options_.MaximumMessageSize = HubConnectionOptions{}.MaximumMessageSize;
    auto connection = Make();
    int small = 0;
    connection->On<>("Small", [&] { ++small; });
    Start(connection);
    hub_.SendRaw("{\"type\":1,\"target\":\"Big\",\"arguments\":[\"" + QString(16 * 1024 * 1024, 'z') + "\"]}\x1e");
    // The hub has to send more than 16 million characters before the client reacts, so this wait
    // gets 10 s.
    ASSERT_TRUE(WaitUntil([&] { return events_.size() >= 2; }, milliseconds(10'000)));
    EXPECT_EQ(events_[0].rfind("reconnecting:", 0), 0u);
    EXPECT_EQ(events_[1], "reconnected");
    hub_.Send("Small");
    ASSERT_TRUE(WaitUntil([&] { return small == 1; }));
}

// The connection has a retry policy in both halves, so the difference comes from the close message
// alone: with true its text becomes the reason for reconnecting, with false the policy is
// overruled and the connection closes without an error.
TEST_F(HubConnectionTest, TheServersCloseMessageDecidesWhetherItReconnects) {
    auto connection = Make();
    Start(connection);
    hub_.CloseConnections(true, "Server restarting");
    ASSERT_TRUE(WaitUntil([&] { return events_.size() == 2; }));
    EXPECT_EQ(events_[0], "reconnecting:Server restarting");
    EXPECT_EQ(events_[1], "reconnected");

    hub_.CloseConnections(false);
    ASSERT_TRUE(WaitUntil([&] { return events_.size() == 3; }));
    EXPECT_EQ(events_[2], "closed:");
    EXPECT_EQ(connection->State(), HubConnectionState::Disconnected);
}

TEST_F(HubConnectionTest, WithoutAPolicyALostConnectionCloses) {
    auto connection = Make(QString("secret-token"), false);
    Start(connection);
    hub_.DropConnections();
    ASSERT_TRUE(WaitUntil([&] { return connection->State() == HubConnectionState::Disconnected; }));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].rfind("closed:", 0), 0u);
    // Unlike a requested stop, a loss has to give a reason. Its wording isn't fixed, so only the
    // presence of text after the colon is checked.
    EXPECT_GT(events_[0].size(), std::string("closed:").size());
}

TEST_F(HubConnectionTest, KeepsTheServerInformedAndCountsASilentServerAsGone) {
    options_.ServerTimeout = milliseconds(250);
    hub_.SetKeepAliveInterval(milliseconds(50));
    auto connection = Make();
    Start(connection);
    // 400 ms is longer than the server timeout of 250 ms, so without the pings every 50 ms the
    // connection would be lost by now.
    Pump(milliseconds(400));  // the server's pings keep it alive
    EXPECT_TRUE(events_.empty());

    // An interval of 0 stops the pings, and the refused handshakes keep the client from getting
    // back. That holds it in Reconnecting, so the state check below can't be overtaken by a quick
    // reconnect.
    hub_.SetKeepAliveInterval(milliseconds(0));
    hub_.RefuseHandshake("down for maintenance");
    ASSERT_TRUE(WaitUntil([&] { return !events_.empty(); }));
    EXPECT_EQ(events_[0], "reconnecting:Server timeout elapsed without receiving a message from the server.");
    EXPECT_EQ(connection->State(), HubConnectionState::Reconnecting);
    connection->Stop();
    EXPECT_EQ(events_.back(), "closed:");
    EXPECT_EQ(connection->State(), HubConnectionState::Disconnected);
    Pump(milliseconds(30));  // a request already on the wire may still arrive
    const int negotiations = hub_.Negotiations();
    // The retry delays end at 50 ms, so 200 ms would be room for several more negotiations if the
    // loop still ran.
    Pump(milliseconds(200));
    EXPECT_EQ(hub_.Negotiations(), negotiations);  // the stop ended the reconnect loop
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// Build refuses when either part is missing, and a builder that has built once refuses a second
// time. Nothing has to listen at the address, because the new connection stays Disconnected until
// it is started.
TEST(HubConnectionBuilderTest, BuildsOnceAndOnlyWithAnAddressAndTheProtocol) {
    EnsureCoreApplication();
    HubConnectionBuilder noProtocol;
    noProtocol.WithUrl(QUrl("http://127.0.0.1:1/hubs/user"), {});
    EXPECT_THROW(noProtocol.Build(), InvalidOperationError);

    HubConnectionBuilder noAddress;
    EXPECT_THROW(AddApiJsonProtocol(noAddress).Build(), InvalidOperationError);

    HubConnectionBuilder builder;
    builder.WithUrl(QUrl("http://127.0.0.1:1/hubs/user"), {});
    const auto connection = AddApiJsonProtocol(builder).Build();
    EXPECT_EQ(connection->State(), HubConnectionState::Disconnected);
    EXPECT_EQ(connection->Url(), QUrl("http://127.0.0.1:1/hubs/user"));
    EXPECT_THROW(builder.Build(), InvalidOperationError);
}

}  // namespace
}  // namespace tavlin::testing
