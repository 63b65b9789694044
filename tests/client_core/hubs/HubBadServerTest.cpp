/*
 * Drives a hub client against a scripted server that breaks the protocol, and checks that a fault
 * costs one transport or one attempt and no more. A fault on a live connection must lead to a
 * single reconnect, one during the start must throw from StartAsync, and silence must run into the
 * server timeout. The fixture gathers callbacks in events_, retry counts in policy_ and log lines
 * in log_. The cases of a test share these and the server, so a case clears what it checks and
 * stops its connection before the next begins. A change to options_ has to come before Make().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BadHubServer.h"
#include "HubTestSupport.h"
#include "client_core/hubs/ForeverRetryPolicy.h"
#include "client_core/hubs/protocol/HubConnection.h"
#include "client_core/hubs/protocol/HubErrors.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;
using Attempt = BadHubServer::Attempt;

// This is 16384 bytes, a number that the expected error texts spell out, so a change here has to
// be made there too. The oversized cases use 20,000 characters to get past it.
constexpr std::size_t Limit = 16 * 1024;

// Asks the program's own table, and keeps what it was asked.
class RecordingPolicy : public IHubRetryPolicy {
public:
    // An outage whose first try fails and whose second succeeds leaves {0, 1} in the list, which
    // is the form the tests compare with.
    std::optional<milliseconds> NextRetryDelay(const HubRetryContext& context) const override {
        asked.push_back(context.PreviousRetryCount);
        return table.DelayFor(context.PreviousRetryCount);
    }
    // The last delay repeats once the list is used up, so the counts 4 and 5 both give 300 ms.
    ForeverRetryPolicy table{
        {milliseconds(0), milliseconds(20), milliseconds(50), milliseconds(100), milliseconds(300)}};
    // Mutable because the interface's method is const and still has to note each call.
    mutable std::vector<int> asked;
};

// One hub connection against a server that breaks the protocol in one way per case.
class HubBadServerTest : public HubTest {
protected:
    // Both come from one call, so what is written through logger_ can be read back from log_.
    HubBadServerTest() { std::tie(log_, logger_) = CapturedLog::Make("HubConnection"); }

    // Builds a connection from the current options_ and policy_ without starting it. The callbacks
    // keep a raw pointer to the fixture and write to its members, so a connection has to be
    // stopped before the fixture goes.
    std::shared_ptr<HubConnection> Make() {
        auto connection = HubConnection::Make(
            QUrl(server_.BaseUrl() + "/hubs/candles"),
            []() -> QCoro::Task<std::optional<QString>> { co_return QString("token"); }, policy_, options_, logger_);
        // The exception may be null, which is recorded as the bare prefix.
        connection->OnReconnecting([this](const std::exception* e) {
            events_.push_back(std::string("reconnecting:") + (e ? e->what() : ""));
        });
        connection->OnReconnected([this](const QString&) { events_.push_back("reconnected"); });
        connection->OnClosed(
            [this](const std::exception* e) { events_.push_back(std::string("closed:") + (e ? e->what() : "")); });
        connection->On<>("Tick", [this] { ++ticks_; });
        return connection;
    }

    // Matches one exact level, not that level and above, which is why the tests add warnings and
    // errors up.
    std::size_t Count(LogLevel level) const {
        std::size_t count = 0;
        for (const auto& event : log_->Events()) count += event.Level == level ? 1 : 0;
        return count;
    }

    // The 400 ms handshake timeout bounds the attempts that the server leaves hanging, while the
    // 5,000 ms server timeout keeps silence from ending a connection in tests about other faults.
    HubConnectionOptions options_ = [] {
        HubConnectionOptions options;
        options.HandshakeTimeout = milliseconds(400);
        options.KeepAliveInterval = milliseconds(100);
        options.ServerTimeout = milliseconds(5'000);
        options.MaximumMessageSize = Limit;
        return options;
    }();
    std::shared_ptr<RecordingPolicy> policy_ = std::make_shared<RecordingPolicy>();
    BadHubServer server_{{}, milliseconds(50)};
    std::shared_ptr<CapturedLog> log_;
    Logger logger_;
    std::vector<std::string> events_;
    int ticks_ = 0;
};

// Frames that a connected server sends; each one ends the transport with the protocol's error.
TEST_F(HubBadServerTest, AServerThatBreaksTheProtocolLosesTheTransportAndTheClientReconnects) {
    struct Case {
        const char* name;
        QString text;  // sent as one text frame, then a Tick in the same frame
        const char* error;
        // A binary frame goes out without a Tick behind it. The default lets the text cases leave
        // this member out.
        bool binary = false;
    };
    // Well-formed JSON, 100 arrays deep. It isn't an object either, so the expected text also
    // shows that the depth is checked first.
    const QString deep = QString(100, '[') + QString(100, ']');
    // A text gets its \x1e only when it is sent, so two objects with none between them form a
    // single record that doesn't parse. The NUL byte is added as a QChar because a C string would
    // end at it. The expected error is a fragment to be found in the full message, which leaves
    // the wording around it free.
    const Case cases[] = {
        {"invocationId a number on a completion", R"({"type":3,"invocationId":1})", "\"invocationId\" isn't text"},
        {"invocationId a number on an invocation", R"({"type":1,"invocationId":7,"target":"Tick","arguments":[]})",
         "\"invocationId\" isn't text"},
        {"target an object", R"({"type":1,"target":{"name":"Tick"},"arguments":[]})", "without a target"},
        {"target a number", R"({"type":1,"target":5})", "without a target"},
        {"type a string", R"({"type":"1","target":"Tick"})", "without a numeric type"},
        {"type a fraction", R"({"type":1.5})", "without a numeric type"},
        {"type missing", R"({"target":"Tick"})", "without a numeric type"},
        {"error of a completion a number", R"({"type":3,"invocationId":"1","error":42})", "\"error\" isn't text"},
        {"error of a close an object", R"({"type":7,"error":{"text":"bye"}})", "\"error\" isn't text"},
        {"allowReconnect a string", R"({"type":7,"allowReconnect":"yes"})", "\"allowReconnect\" isn't true or false"},
        {"arguments an object", R"({"type":1,"target":"Tick","arguments":{}})", "arguments aren't an array"},
        {"a message that isn't an object", "[1,2,3]", "isn't a JSON object"},
        {"garbage", "not json at all", "isn't JSON"},
        {"control bytes", QString::fromLatin1("\x01\x02\x03"), "isn't JSON"},
        {"a NUL byte", QString("{\"type\":6}") + QChar(0), "NUL byte"},
        {"nesting past the limit", deep, "nested too deeply"},
        {"a record without its separator, then one with it", R"({"type":6}{"type":6})", "isn't JSON"},
        {"a frame past the size limit", R"({"type":1,"target":"X","arguments":[")" + QString(20'000, 'x') + "\"]}",
         "size limit of 16384 bytes"},
        {"a binary frame", "{\"type\":6}", "binary frame", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        log_->Clear();
        ticks_ = 0;
        auto connection = Make();
        RunTask(connection->StartAsync());
        // A frame goes to the clients that are open at that moment, so the server has to see this
        // one first.
        ASSERT_TRUE(WaitUntil([&] { return server_.OpenClients() == 1; }));
        if (c.binary) {
            server_.SendBinary(c.text.toUtf8());
        } else {
            // The valid Tick has already arrived when the fault is found, so a client that went on
            // reading the frame would move ticks_ to 1.
            server_.SendText(c.text + "\x1e" + "{\"type\":1,\"target\":\"Tick\",\"arguments\":[]}\x1e");
        }
        ASSERT_TRUE(WaitUntil([&] { return events_.size() >= 2; }));
        // A closed event or a second reconnect that has come in by now would make it more than
        // two.
        ASSERT_EQ(events_.size(), 2u);
        // With a start of 0, rfind can match only at the front, so this asks whether the text
        // starts with the prefix.
        EXPECT_EQ(events_[0].rfind("reconnecting:", 0), 0u) << events_[0];
        EXPECT_NE(events_[0].find(c.error), std::string::npos) << events_[0];
        EXPECT_EQ(events_[1], "reconnected");
        EXPECT_EQ(ticks_, 0) << "a record after the fault was still handled";
        EXPECT_EQ(connection->State(), HubConnectionState::Connected);
        // The owner's Reconnecting line is the one warning; the connection only traces it.
        EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0u);
        EXPECT_EQ(log_->Count(LogLevel::Debug, "broke the protocol"), 1u);

        // The handler was registered before the fault, so this Tick shows that registrations
        // outlive the transport.
        server_.SendText("{\"type\":1,\"target\":\"Tick\",\"arguments\":[]}\x1e");
        EXPECT_TRUE(WaitUntil([&] { return ticks_ == 1; }));
        connection->Stop();
        // The next case waits for exactly one open client, and one left over from here would
        // satisfy it too early.
        ASSERT_TRUE(WaitUntil([&] { return server_.OpenClients() == 0; }));
    }
}

// Faults before the connection is up: the start fails with the protocol's error, and the same fault in
// a reconnect attempt is one more failed try of the retry policy.
TEST_F(HubBadServerTest, AFaultInNegotiateUpgradeOrHandshakeFailsTheAttemptWithTheProtocolsError) {
    struct Case {
        const char* name;
        Attempt bad;
        const char* error;
    };
    // Replaces the negotiate body alone; the rest of the attempt keeps its defaults, so nothing
    // else is at fault.
    const auto negotiate = [](const char* body) {
        Attempt attempt;
        attempt.Negotiate = QByteArray(body);
        return attempt;
    };
    // Each string is one frame, and an empty list means that no handshake answer follows the
    // upgrade.
    const auto handshake = [](std::vector<QString> frames) {
        Attempt attempt;
        attempt.Handshake = std::move(frames);
        return attempt;
    };
    // Without keep-alives an unended {} stays incomplete until the timeout. With them a ping lands
    // behind it and makes {}{"type":6} one record, which is refused as not JSON. The cases below
    // cover both.
    const auto quiet = [](Attempt attempt) {
        attempt.KeepAlive.clear();
        return attempt;
    };
    Attempt unanswered = handshake({});
    Attempt noUpgrade;
    noUpgrade.AnswerUpgrade = false;
    Attempt noNegotiate;
    // Without a body the negotiate request gets no answer. This case, the missing upgrade and the
    // missing handshake expect the same error, since one handshake timeout spans all three stages.
    noNegotiate.Negotiate.reset();
    // The answer in pieces has 6 + 10,000 characters after the first frame, below the limit, and
    // 20,006 after the second, so the limit has to apply to the buffered text and not to each
    // frame alone. Where a broken record follows an accepted handshake, the {} is fine and the
    // fault lies behind its \x1e, yet the start still has to fail.
    const Case cases[] = {
        {"handshake error a number", handshake({"{\"error\":5}\x1e"}), "\"error\" isn't text"},
        {"handshake minorVersion text", handshake({"{\"minorVersion\":\"1\"}\x1e"}), "minorVersion"},
        {"handshake an array", handshake({"[]\x1e"}), "isn't a JSON object"},
        {"handshake garbage", handshake({"nope\x1e"}), "isn't JSON"},
        {"a message instead of the handshake answer", handshake({"{\"type\":6}\x1e"}), "before answering"},
        {"a refused handshake", handshake({"{\"error\":\"Protocol refused\"}\x1e"}), "Protocol refused"},
        {"an accepted handshake with a broken record behind it", handshake({"{}\x1e{\"type\":\"6\"}\x1e"}),
         "without a numeric type"},
        {"a handshake answer without its separator", quiet(handshake({"{}"})), "didn't complete the handshake"},
        {"a handshake answer without its separator, then a ping", handshake({"{}"}), "isn't JSON"},
        {"a handshake answer past the size limit", handshake({"{\"x\":\"" + QString(20'000, 'x')}),
         "size limit of 16384 bytes"},
        {"a handshake answer in pieces past the size limit",
         handshake({"{\"x\":\"" + QString(10'000, 'x'), QString(10'000, 'x')}), "size limit of 16384 bytes"},
        {"no handshake answer", unanswered, "didn't complete the handshake"},
        {"no upgrade answer", noUpgrade, "didn't complete the handshake"},
        {"no negotiate answer", noNegotiate, "didn't complete the handshake"},
        {"negotiate connectionId a number",
         negotiate(R"({"connectionId":5,"availableTransports":[{"transport":"WebSockets"}]})"),
         "member \"connectionId\" that isn't text"},
        {"negotiate connectionToken an object",
         negotiate(R"({"connectionId":"c","connectionToken":{},"availableTransports":[]})"),
         "member \"connectionToken\" that isn't text"},
        {"negotiate error a number", negotiate(R"({"error":500})"), "member \"error\" that isn't text"},
        {"negotiate url a list", negotiate(R"({"url":["http://127.0.0.1:1"]})"), "member \"url\" that isn't text"},
        {"negotiate transport names a number",
         negotiate(R"({"connectionId":"c","availableTransports":[{"transport":1}]})"),
         "member \"transport\" that isn't text"},
        {"negotiate transports not objects", negotiate(R"({"connectionId":"c","availableTransports":["WebSockets"]})"),
         "isn't an object"},
        {"negotiate garbage", negotiate("<html>hello</html>"), "isn't JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        log_->Clear();
        policy_->asked.clear();
        // Attempts 0 and 2 misbehave: the first start, and the first try of the reconnect.
        const int first = server_.Negotiations();
        // The server numbers its attempts across the cases, so the script counts from first. A
        // case uses four: failed start, good start, failed retry, good retry. That makes first 0
        // and then 4, with attempts 4 and 6 as the bad ones of the second case.
        server_.SetScript(
            [&c, first](int attempt) { return attempt == first || attempt == first + 2 ? c.bad : Attempt{}; });
        auto connection = Make();
        // Only the transport error is caught, so a start that ends in another exception type fails
        // the test.
        try {
            RunTask(connection->StartAsync());
            ADD_FAILURE() << "started";
        } catch (const HubTransportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
        // A failed start has to leave the object usable, since the same connection is started
        // again below.
        EXPECT_EQ(connection->State(), HubConnectionState::Disconnected);
        // With more or fewer than one negotiation so far, the good and bad attempts would fall in
        // the wrong places and the checks below would mislead.
        if (server_.Negotiations() - first != 1) {
            ADD_FAILURE() << "the script's attempts are out of step";
            continue;
        }
        RunTask(connection->StartAsync());
        ASSERT_TRUE(WaitUntil([&] { return server_.OpenClients() == 1; }));
        // The drop opens the outage; the scripted fault is met by the first try to get out of it.
        server_.DropClients();
        ASSERT_TRUE(WaitUntil([&] { return events_.size() >= 2; }));
        EXPECT_EQ(events_[0].rfind("reconnecting:", 0), 0u) << events_[0];
        EXPECT_EQ(events_[1], "reconnected");
        // 0 is asked before the try that fails and 1 before the one that succeeds. The failed try
        // adds no event, which is why events_ goes straight from reconnecting to reconnected.
        EXPECT_EQ(policy_->asked, (std::vector<int>{0, 1}));
        EXPECT_GE(log_->Count(LogLevel::Debug, c.error), 1u) << "the failed try is traced with its error";
        EXPECT_EQ(Count(LogLevel::Warning) + Count(LogLevel::Error), 0u);
        connection->Stop();
        ASSERT_TRUE(WaitUntil([&] { return server_.OpenClients() == 0; }));
    }
}

// The server timeout has to run from the last whole record and not from the last byte, or a server
// that keeps sending single spaces would hold a dead connection open.
TEST_F(HubBadServerTest, AServerThatFallsSilentOrOnlyTricklesUnendedTextTimesOut) {
    options_.ServerTimeout = milliseconds(300);
    struct Case {
        const char* name;
        QString keepAlive;  // what the first connection's server sends at its interval
    };
    const Case cases[] = {
        {"silence", ""},
        {"text that never ends a record", "{\"type\":6}"},
        {"one separator-less byte at a time", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        const int first = server_.Negotiations();
        server_.SetScript([&c, first](int attempt) {
            Attempt script;
            // The reconnect gets a default attempt with its pings, or it would time out as well.
            if (attempt == first) script.KeepAlive = c.keepAlive;
            return script;
        });
        auto connection = Make();
        RunTask(connection->StartAsync());
        ASSERT_TRUE(WaitUntil([&] { return events_.size() >= 2; }));
        EXPECT_EQ(events_[0], "reconnecting:Server timeout elapsed without receiving a message from the server.");
        EXPECT_EQ(events_[1], "reconnected");
        Pump(milliseconds(400));  // the next connection hears pings and stays
        // The 400 ms are longer than the 300 ms server timeout, so pings that didn't count would
        // have added a third event by now.
        EXPECT_EQ(events_.size(), 2u);
        connection->Stop();
        ASSERT_TRUE(WaitUntil([&] { return server_.OpenClients() == 0; }));
    }
}

// A server that accepts every connection and breaks it at once is retried at the policy's pace: the
// quick deaths count as one outage going on, not as a new outage retried at once each time.
TEST_F(HubBadServerTest, AServerThatBreaksEveryConnectionAtOnceIsRetriedAtThePolicysPace) {
    // The garbage comes as a keep-alive, so each connection completes its handshake before it
    // breaks.
    server_.SetScript([](int) {
        Attempt script;
        script.KeepAlive = "garbage\x1e";
        return script;
    });
    auto connection = Make();
    RunTask(connection->StartAsync());
    // Counted from the first break, retries start no sooner than at 0, 20, 70, 170, 470, 770 and
    // 1,070 ms, and the next would be at 1,370 ms. Seven retries and the first start make the
    // eight that are allowed below.
    Pump(milliseconds(1'200));
    connection->Stop();
    // The loop below would pass on an empty list, so a minimum is asked for first.
    ASSERT_GE(policy_->asked.size(), 3u);
    // If a connection that came up and died counted as a recovery, the count would fall back to 0.
    // It has to read 0, 1, 2, 3 and so on.
    for (std::size_t i = 0; i < policy_->asked.size(); ++i) EXPECT_EQ(policy_->asked[i], static_cast<int>(i));
    // Delays 0, 20, 50, 100, 300, 300 ... ms fit at most eight connections in the time.
    EXPECT_LE(server_.Negotiations(), 8);

    // Once one stays up longer than a stable connection lasts, the next outage starts from zero.
    options_.StableConnection = milliseconds(100);
    policy_->asked.clear();
    server_.SetScript([](int) { return Attempt{}; });
    auto stable = Make();
    RunTask(stable->StartAsync());
    for (int drop = 0; drop < 2; ++drop) {
        // 150 ms is past the 100 ms set above, so both drops hit a connection that counts as
        // stable.
        Pump(milliseconds(150));
        // events_ still holds entries from the first half, so the wait is for two more and not for
        // a fixed size.
        const auto before = events_.size();
        server_.DropClients();
        ASSERT_TRUE(WaitUntil([&] { return events_.size() >= before + 2; }));
    }
    // If the count carried on from the first outage, the second entry would be 1.
    EXPECT_EQ(policy_->asked, (std::vector<int>{0, 0}));
    stable->Stop();
}

}  // namespace
}  // namespace tavlin::testing
