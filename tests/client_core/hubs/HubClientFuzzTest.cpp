/*
 * Feeds random and damaged input to the hub client for a bounded time, once straight into its
 * readers and once through a scripted server. Both tests start from the valid records in Seeds(),
 * which Mutator damages byte by byte or in the JSON tree, and each draws its randomness from one
 * printed seed. The reader test accepts a result or a hub error; the connection test also wants
 * the client connected again once the server behaves. The loops run by the clock, so the number of
 * inputs can differ between runs with the same seed.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "BadHubServer.h"
#include "HubTestSupport.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "client_core/hubs/ForeverRetryPolicy.h"
#include "client_core/hubs/protocol/HubBinding.h"
#include "client_core/hubs/protocol/HubConnection.h"
#include "client_core/hubs/protocol/HubErrors.h"
#include "client_core/hubs/protocol/HubMessage.h"
#include "client_core/hubs/protocol/HubNegotiation.h"
#include "client_core/hubs/protocol/HubRecordSplitter.h"
#include "core/json/Json.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;

// Valid records of every kind the client reads, the seeds that the mutations start from.
std::vector<std::string> Seeds() {
    // The payloads are written by the program's own serializer, so that unmutated records match
    // the types the handlers bind to.
    const CandleDto candle(DateTime::Utc(2024, 5, 1, 12, 0), TavlinTimeframe::Parse("1m"), 1, 3, 0.5, 2.5, 10, false);
    const TickerTickDto tick("Binance", "BTCUSDT", "Spot", 2.5, 1, 100, DateTime::Utc(2024, 5, 1, 12, 0));
    // Handshake and negotiate answers stand among the hub messages, so each reader also meets
    // records meant for another. AccountChanged and NewAppVersion have no handler in either test,
    // which covers calls to an unknown target. The records written here carry no \x1e, so ending
    // them is up to the caller.
    return {
        R"({"type":1,"target":"ReceiveCandle","arguments":["Binance","BTCUSDT","Spot",)" +
            ApiJsonContext::Write(candle) + "]}",
        R"({"type":1,"target":"ReceiveTicker","arguments":[)" + ApiJsonContext::Write(tick) + "]}",
        R"({"type":1,"target":"ResearchJobUpdated","arguments":["8f1e0f36-3a7e-4a53-9d4e-1c1f9d2b7a10"]})",
        R"({"type":1,"target":"SyncChanged","arguments":[]})",
        R"({"type":1,"target":"AccountChanged"})",
        R"({"type":1,"invocationId":"9","target":"NewAppVersion","arguments":[]})",
        R"({"type":3,"invocationId":"1","result":null})",
        R"({"type":3,"invocationId":"2","error":"Unknown market"})",
        R"({"type":2,"invocationId":"1","item":{"a":1}})",
        R"({"type":6})",
        R"({"type":7,"error":"Server restarting","allowReconnect":true})",
        R"({"type":8,"sequenceId":1})",
        R"({})",
        R"({"error":"Protocol refused"})",
        R"({"minorVersion":1})",
        BadHubServer::GoodNegotiate,
        R"({"url":"http://127.0.0.1:1/hubs/x","accessToken":"t"})",
    };
}

// Random edits of text, byte-wise and on the JSON tree, with the protocol's own tokens among them.
class Mutator {
public:
    // The same seed gives the same edits only while the calls come in the same order: one more
    // Pick or Chance shifts everything after it.
    explicit Mutator(std::uint64_t seed) : random_(seed) {}

    // Edits stack, each working on the result of the one before. Once a byte edit has broken the
    // JSON, a later tree edit leaves the text as it is, so fewer changes than edits can come out.
    std::string Mutate(std::string text) {
        const int edits = Pick(1, 4);
        for (int i = 0; i < edits; ++i) text = Edit(std::move(text));
        return text;
    }
    // Both ends are included, and low must not be above high.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // Chance(30) is true for 30 of the 100 equally likely values.
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    // The list mustn't be empty: the range would become 0 to -1, which the distribution doesn't
    // allow. The result refers into the list and lasts only as long as it does.
    template <class T>
    const T& Choose(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Pick(0, static_cast<int>(items.size()) - 1))];
    }

private:
    std::string Edit(std::string text) {
        static const std::vector<std::string> tokens = {
            "{",
            "}",
            "[",
            "]",
            "\"",
            ":",
            ",",
            "null",
            "true",
            "-0",
            "1e999",
            "1.5",
            "18446744073709551616",
            "\x1e",
            "\\u0000",
            "\\ud800",
            "\"type\"",
            "\"invocationId\"",
            "\"target\"",
            "\"arguments\"",
            "\"error\"",
            "\"allowReconnect\"",
            std::string(1, '\0'),
            "\xff",
            "\xc3",
            std::string(80, '['),
        };
        // The end of the text counts as a position, which insert, erase and substr accept, so an
        // empty text works too.
        const auto at = [&] { return static_cast<std::size_t>(Pick(0, static_cast<int>(text.size()))); };
        // The values 4, 5 and 6 fall to the default, so three edits in seven work on the tree and
        // four on bytes.
        switch (Pick(0, 6)) {
            case 0:
                // The end has no byte to overwrite, hence the clamp to the last one and the check
                // for an empty text.
                if (!text.empty()) text[std::min(at(), text.size() - 1)] = static_cast<char>(Pick(0, 255));
                return text;
            case 1: return text.insert(at(), Choose(tokens));
            case 2: {
                const auto from = at();
                return text.erase(from, static_cast<std::size_t>(Pick(0, 16)));
            }
            case 3: {
                // Copies up to 64 bytes to another place, which can double a key or put part of a
                // record inside itself. substr makes its own copy, so the insert doesn't read from
                // the text it is shifting.
                const auto from = at();
                return text.insert(at(), text.substr(from, static_cast<std::size_t>(Pick(0, 64))));
            }
            default: return EditTree(std::move(text));
        }
    }

    // Replaces one node of the document with a value of another type.
    std::string EditTree(std::string text) {
        json::Json root;
        try {
            root = json::Json::parse(text);
        } catch (const nlohmann::json::exception&) {
            return text;
        }
        // The pointers lead into root and stay valid because nothing changes until one has been
        // picked.
        std::vector<json::Json*> nodes;
        // The lambda is handed itself as self in order to recurse. The root is a node too:
        // {"type":6} gives two, the object and the 6, and picking the first replaces the whole
        // record. Only values are collected, so a tree edit renames no key.
        const auto collect = [&](auto& self, json::Json& node) -> void {
            nodes.push_back(&node);
            if (node.is_structured()) {
                for (auto& child : node) self(self, child);
            }
        };
        collect(collect, root);
        json::Json& node = *nodes[static_cast<std::size_t>(Pick(0, static_cast<int>(nodes.size()) - 1))];
        switch (Pick(0, 7)) {
            case 0: node = nullptr; break;
            // The range takes in the seeds' message types 1, 2, 3, 6, 7 and 8, so a record can
            // also turn into another valid kind with the wrong members.
            case 1: node = Pick(-5, 10); break;
            case 2: node = "text"; break;
            case 3: node = json::Json::array({1, "two", nullptr}); break;
            case 4: node = json::Json::object({{"type", 1}, {"target", "x"}}); break;
            case 5: node = Chance(50); break;
            // Gives -1e300, 0.0 or 1e300, a floating-point value even where the record had an
            // integer.
            case 6: node = 1e300 * Pick(-1, 1); break;
            default: node = std::string(static_cast<std::size_t>(Pick(0, 3000)), 'z'); break;
        }
        // By default dump throws on a string that isn't UTF-8. Replacing the bad bytes keeps the
        // mutator from ending the test for a reason that isn't the client's.
        return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    std::mt19937_64 random_;
};

// Printed ahead of the run, because SCOPED_TRACE brings the seed out only with a failed check, and
// a crash or a hang has none.
std::uint64_t SeedOfThisRun() {
    const auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::printf("hub fuzz seed %llu\n", static_cast<unsigned long long>(seed));
    return seed;
}

// The readers either read a record or refuse it with the protocol's own error: no other exception
// (a JSON library's type error, say) ever leaves them.
TEST(HubProtocolFuzzTest, TheReadersReadOrRefuseEveryMutatedRecordWithTheProtocolsErrors) {
    const auto seed = SeedOfThisRun();
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mutator mutator(seed);
    const auto seeds = Seeds();
    // The callbacks are empty, as what is tested is the binding of the arguments to the declared
    // types.
    std::vector<std::function<void(const HubArguments&)>> handlers = {
        BindHubHandler<std::string, std::string, std::string, CandleDto>(
            "ReceiveCandle", [](const std::string&, const std::string&, const std::string&, const CandleDto&) {}),
        BindHubHandler<TickerTickDto>("ReceiveTicker", [](const TickerTickDto&) {}),
        BindHubHandler<std::optional<std::string>>("ResearchJobUpdated", [](const std::optional<std::string>&) {}),
        BindHubHandler<>("SyncChanged", [] {}),
    };
    // One splitter serves the whole run, so what one text leaves unended is still there when the
    // next arrives, as with frames on a connection.
    HubRecordSplitter splitter(16 * 1024);
    int records = 0;
    int decoded = 0;
    int iterations = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1'500) {
        ++iterations;
        // Some whole seeds among the mutants, so that the handlers behind the decoder are reached too.
        const std::string& seedText = mutator.Choose(seeds);
        const std::string text = mutator.Chance(10) ? seedText : mutator.Mutate(seedText);
        // Both hub errors count as a refusal. Another standard exception is reported with the
        // reader's name and at most 200 characters of the input.
        const auto refusedOnly = [&](const char* reader, const auto& read) {
            try {
                read();
            } catch (const HubTransportError&) {
            } catch (const HubBindingError&) {
            } catch (const std::exception& error) {
                ADD_FAILURE() << reader << " let " << error.what() << " out for " << text.substr(0, 200);
            }
        };
        refusedOnly("Decode", [&] {
            HubProtocol::Decode(text, [&](const HubIncoming& message) {
                ++decoded;
                // A message goes to all four handlers whatever its target, so a ticker's arguments
                // also meet the candle binding. The inner catch lets the remaining handlers run
                // after one has refused.
                for (const auto& handler : handlers) {
                    try {
                        handler(HubArguments(message.Arguments));
                    } catch (const HubBindingError&) {
                    }
                }
            });
        });
        refusedOnly("ReadHandshakeResponse", [&] { HubProtocol::ReadHandshakeResponse(text); });
        refusedOnly("HubNegotiation::Read", [&] { HubNegotiation::Read(text); });
        // Feed refuses by its return value, so it stands outside refusedOnly. After a refusal the
        // splitter starts afresh with the next text.
        if (!splitter.Feed(text, [&](std::string_view) { ++records; })) splitter.Reset();
        // Stops at the first bad text, so the report isn't buried under those that follow.
        if (HasFailure()) break;
    }
    // More than one message per twenty texts must decode: 10,000 iterations need at least 501.
    // With fewer, the binding code would hardly be reached.
    EXPECT_GT(decoded * 20, iterations) << "the mutations left too little readable";
}

// Servers scripted at random, each transport attempt with mutated negotiate answers, handshakes and
// messages, for a bounded time: the client never crashes or hangs, and comes back once the server
// behaves.
TEST(HubConnectionFuzzTest, RandomAndMutatedServersNeverCrashOrHangTheClient) {
    // Qt's sockets and timers need an application object, and this test has no fixture that could
    // make one.
    EnsureCoreApplication();
    const auto seed = SeedOfThisRun();
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Shared, because frame and the server's script hold copies of what they capture. Copies of
    // the Mutator itself would each replay the same random numbers.
    auto mutator = std::make_shared<Mutator>(seed);
    const auto seeds = Seeds();
    // Builds one frame of one to three records. A separator left out, one time in twenty, joins a
    // record to the next one or, at the end of the frame, to whatever the next frame brings.
    const auto frame = [mutator, seeds] {
        std::string text;
        const int count = mutator->Pick(1, 3);
        for (int i = 0; i < count; ++i) {
            const std::string& record = mutator->Choose(seeds);
            text += mutator->Chance(30) ? mutator->Mutate(record) : record;
            if (!mutator->Chance(5)) text += '\x1e';
        }
        // 20,000 characters are past the 16,384 byte limit set below on their own.
        if (mutator->Chance(2)) text += std::string(20'000, 'y');
        // The length is passed along because the text can hold NUL bytes. Bytes that aren't UTF-8
        // become replacement characters here, so the client gets those and not the raw bytes.
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };

    BadHubServer server({}, milliseconds(40));
    // The faults are drawn independently, so several can meet in one attempt. The order matters:
    // the reset and the clear come after the mutated values and win over them.
    server.SetScript([mutator, seeds, frame](int) {
        BadHubServer::Attempt attempt;
        if (mutator->Chance(15))
            attempt.Negotiate = QByteArray::fromStdString(mutator->Mutate(BadHubServer::GoodNegotiate));
        if (mutator->Chance(3)) attempt.Negotiate.reset();
        if (mutator->Chance(3)) attempt.AnswerUpgrade = false;
        if (mutator->Chance(20)) attempt.Handshake = {frame()};
        if (mutator->Chance(3)) attempt.Handshake.clear();
        if (mutator->Chance(20)) attempt.KeepAlive = frame();
        return attempt;
    });

    HubConnectionOptions options;
    // Short timeouts keep an unanswered attempt from eating up the three seconds of the run: it
    // costs about 150 ms.
    options.HandshakeTimeout = milliseconds(150);
    options.KeepAliveInterval = milliseconds(50);
    options.ServerTimeout = milliseconds(300);
    options.MaximumMessageSize = 16 * 1024;
    // With 0 ms even a connection that breaks at once counts as stable, so the next outage starts
    // from the 0 ms delay again.
    options.StableConnection = milliseconds(0);
    const auto policy =
        std::make_shared<const ForeverRetryPolicy>(std::vector<milliseconds>{milliseconds(0), milliseconds(5)});
    auto [log, logger] = CapturedLog::Make("HubConnection");
    auto connection = HubConnection::Make(
        QUrl(server.BaseUrl() + "/hubs/user"), []() -> QCoro::Task<std::optional<QString>> { co_return QString("t"); },
        policy, options, logger);
    int handled = 0;
    connection->On<std::string, std::string, std::string, CandleDto>(
        "ReceiveCandle",
        [&](const std::string&, const std::string&, const std::string&, const CandleDto&) { ++handled; });
    connection->On<TickerTickDto>("ReceiveTicker", [&](const TickerTickDto&) { ++handled; });
    connection->On<std::optional<std::string>>("ResearchJobUpdated",
                                               [&](const std::optional<std::string>&) { ++handled; });
    connection->On<>("SyncChanged", [&] { ++handled; });
    int reconnects = 0;
    connection->OnReconnected([&](const QString&) { ++reconnects; });

    // Starts until one gets through; a fuzzed attempt may fail it.
    QElapsedTimer clock;
    clock.start();
    // The limit is a reading of the clock and not a duration, which is why later calls add to the
    // elapsed time. A start is made only from Disconnected; in other states the client is already
    // at work, and pumping lets it get on.
    const auto startUntilConnected = [&](qint64 limit) {
        while (connection->State() != HubConnectionState::Connected && clock.elapsed() < limit) {
            if (connection->State() == HubConnectionState::Disconnected) {
                try {
                    RunTask(connection->StartAsync());
                } catch (const HubTransportError&) {
                }
            } else {
                Pump(milliseconds(10));
            }
        }
    };
    // The fuzzing below runs to the same 3,000 ms, so a start that takes 400 ms leaves 2,600 ms
    // for it.
    startUntilConnected(3'000);
    ASSERT_EQ(connection->State(), HubConnectionState::Connected);

    // Kept to the end, as a call may still be waiting for its answer when the next frame goes out.
    std::vector<QCoro::Task<>> pings;
    while (clock.elapsed() < 3'000) {
        // Of the 100 values, 70 send a text frame, 5 a binary one, 3 drop the clients and 7 call
        // Ping. The other 15 only let time pass, and so do those 7 while the client isn't
        // connected.
        const int action = mutator->Pick(0, 99);
        if (action < 70) {
            server.SendText(frame());
        } else if (action < 75) {
            server.SendBinary(frame().toUtf8());
        } else if (action < 78) {
            server.DropClients();
        } else if (action < 85 && connection->State() == HubConnectionState::Connected) {
            pings.push_back(connection->InvokeAsync("Ping"));
        }
        Pump(milliseconds(mutator->Pick(0, 8)));
        // Reconnecting is left to the retry policy, but Disconnected needs a new start. The 500 ms
        // keep a run of bad attempts from holding up the loop for long.
        if (connection->State() == HubConnectionState::Disconnected) startUntilConnected(clock.elapsed() + 500);
    }

    // The server behaves again: the client is back within the retry delays and a handshake.
    server.SetScript([](int) { return BadHubServer::Attempt{}; });
    const qint64 settled = clock.elapsed();
    if (connection->State() == HubConnectionState::Disconnected) startUntilConnected(settled + 2'000);
    // An attempt still hanging on the old script ends after 150 ms and a retry waits at most 5 ms,
    // so 2,000 ms leave ample room.
    EXPECT_TRUE(WaitUntil([&] { return connection->State() == HubConnectionState::Connected; }, milliseconds(2'000)));
    // Each call has to come to an end, with its answer or with one of the two hub errors; another
    // exception type fails the test. The task is moved because it can't be copied.
    for (auto& ping : pings) {
        try {
            RunTask(std::move(ping));
        } catch (const HubTransportError&) {
        } catch (const HubError&) {
        }
    }
    // A client left on one quiet connection could pass the checks above without having met much,
    // so at least six negotiations are asked for.
    EXPECT_GT(server.Negotiations(), 5) << "the fuzzing hardly reached the client";
    std::printf("hub fuzz: %d negotiations, %d handshakes, %d reconnects, %d messages handled\n", server.Negotiations(),
                server.Handshakes(), reconnects, handled);
    // The handlers refer to this function's local counters, so the connection is stopped while
    // these still exist.
    connection->Stop();
    FlushDeferredDeletes();
}

}  // namespace
}  // namespace tavlin::testing
