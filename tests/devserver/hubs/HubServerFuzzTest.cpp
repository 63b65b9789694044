/*
 * Throws random and mutated text at three hubs for three seconds and checks that the server goes
 * on answering and lets go of its connections. Valid handshakes and messages serve as seeds, and
 * one Mutator draws the hub, the edits and the order of texts, so a seed fixes the sequence of
 * choices for a given build, though not how far a run gets. A pass of the loop opens a connection,
 * sends a good or damaged handshake and a burst of texts, then drops it. Probes in between test
 * the answers; the held connections are counted at the end.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

// Texts a client may send, as seeds for the mutations.
const std::vector<std::string> Handshakes = {
    R"({"protocol":"json","version":1})",
    R"({"protocol":"json","version":1,"extra":[1,{"a":null}]})",
};
// These go to whichever hub was drawn, so a hub also gets well-formed calls shaped for another
// one.
const std::vector<std::string> Messages = {
    R"({"type":6})",
    R"({"type":1,"invocationId":"1","target":"Ping","arguments":[]})",
    R"({"type":1,"invocationId":"2","target":"Subscribe","arguments":["Binance","BTCUSDT","Spot"]})",
    R"({"type":1,"invocationId":"3","target":"Unsubscribe","arguments":["Binance","BTCUSDT","Spot"]})",
    R"({"type":1,"invocationId":"4","target":"SubscribeMany","arguments":[[{"exchange":"binance","symbol":"ETHUSDT","market":"spot"}]]})",
    R"({"type":1,"invocationId":"5","target":"UnsubscribeMany","arguments":[[{"exchange":"binance","symbol":"ETHUSDT","market":"spot"}]]})",
    R"({"type":1,"target":"Ping","arguments":[]})",
    R"({"type":3,"invocationId":"9","result":null})",
    R"({"type":7,"error":"bye","allowReconnect":true})",
};
// Fragments that matter to JSON or to the framing. A separator inserted in the middle splits one
// record in two, 1e999 is too large for a double, and the two-byte character can be cut in half by
// a later edit.
const std::vector<std::string> Pieces = {"{",
                                         "}",
                                         "[",
                                         "]",
                                         ":",
                                         ",",
                                         "\"",
                                         "\x1e",
                                         "null",
                                         "true",
                                         "-1",
                                         "1e999",
                                         "\"type\"",
                                         "\"target\"",
                                         "\"arguments\"",
                                         "\"invocationId\"",
                                         "7",
                                         "\"\\u0000\"",
                                         "\\",
                                         "\xc3\xa9",
                                         "{\"type\":1}"};

// Draws from one generator that moves on with each call, so adding or reordering a draw changes
// what an old seed produces.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    // Gives 0 to n - 1. n must be at least 1, or the distribution's bounds are reversed and the
    // result is undefined.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // Applies one to four edits, each to the result of the one before. The text may come out
    // empty.
    std::string Mutate(std::string text) {
        const int edits = 1 + Below(4);
        for (int e = 0; e < edits; ++e) {
            // The end counts as a position, so 10 bytes give 0 to 10 and an insertion can append.
            // Edits that touch an existing byte therefore check at < size first.
            const auto at = text.empty() ? 0 : static_cast<std::size_t>(Below(static_cast<int>(text.size()) + 1));
            switch (Below(6)) {
                case 0:
                    if (!text.empty() && at < text.size()) text.erase(at, 1 + Below(8));
                    break;
                case 1:
                    text.insert(at, Pieces[static_cast<std::size_t>(Below(static_cast<int>(Pieces.size())))]);
                    break;
                case 2:
                    // 32 to 126, the printable ASCII range.
                    if (at < text.size()) text[at] = static_cast<char>(32 + Below(95));
                    break;
                case 3: text = text.substr(0, at); break;
                // Repeats the beginning at the end: {"type":6} with at = 8 becomes
                // {"type":6}{"type":
                case 4: text += text.substr(0, at); break;
                case 5:
                    text.insert(
                        at, std::string(static_cast<std::size_t>(1 + Below(64)), static_cast<char>(32 + Below(95))));
                    break;
            }
        }
        return text;
    }

    std::string Random() {
        std::string text(static_cast<std::size_t>(Below(200)), ' ');
        // Bytes 1 to 127 are valid UTF-8 without NUL, and they include the separator, so random
        // text can hold several records.
        for (char& c : text) c = static_cast<char>(1 + Below(127));
        return text;
    }

    // The list must not be empty. The reference points into it and lives no longer than it does.
    template <class T>
    const T& Pick(const std::vector<T>& from) {
        return from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
    }

private:
    std::mt19937 random_;
};

// Random and mutated handshakes and messages for a few seconds: the server never falls over, never
// stops answering, and frees every connection.
TEST(HubServerFuzzTest, RandomAndMutatedInputNeverStopsTheServer) {
    // This is a plain TEST without the fixture, so the application object that Qt's event loop
    // needs is made here, before the server.
    EnsureCoreApplication();
    auto settings = DevServerTest::QuickSettings();
    // A connection left with an unfinished handshake runs out well within the five seconds allowed
    // at the end.
    settings.Hubs.HandshakeTimeout = std::chrono::milliseconds(200);
    devserver::DevServer server(settings);
    const QString base = server.Http().BaseUrl();
    const QByteArray token =
        SignIn(base, devserver::DevServer::DevAccountEmail, devserver::DevServer::DevAccountPassword);
    ASSERT_FALSE(token.isEmpty());
    const std::uint32_t seed = std::random_device()();
    // Printed before the first connection, so the seed is known even if the process dies.
    std::printf("fuzz seed %u\n", seed);
    Mutator mutate(seed);
    const QString hubs[] = {"/hubs/candles", "/hubs/tickers", "/hubs/user"};

    QElapsedTimer clock;
    clock.start();
    int connections = 0;
    int texts = 0;
    while (clock.elapsed() < 3'000) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const QString hub = hubs[mutate.Below(3)];
        HubPeer peer(base, hub, token);
        ASSERT_TRUE(peer.Connected);
        ++connections;
        // Good two times in three; otherwise most connections would end before a message got read
        // as one.
        const bool goodHandshake = mutate.Below(3) != 0;
        std::string first = goodHandshake ? mutate.Pick(Handshakes) + "\x1e" : mutate.Mutate(mutate.Pick(Handshakes));
        // Half of the damaged handshakes stay open, and the next text then runs on into them.
        if (!goodHandshake && mutate.Below(2) == 0) first += "\x1e";
        peer.Send(QString::fromUtf8(first.data(), static_cast<qsizetype>(first.size())));
        const int count = 1 + mutate.Below(12);
        for (int i = 0; i < count; ++i) {
            std::string text;
            switch (mutate.Below(4)) {
                case 0: text = mutate.Pick(Messages) + "\x1e"; break;
                case 1: text = mutate.Mutate(mutate.Pick(Messages)) + "\x1e"; break;
                // Without a separator this joins the text that follows.
                case 2: text = mutate.Mutate(mutate.Pick(Messages)); break;
                default: text = mutate.Random(); break;
            }
            if (mutate.Below(10) == 0) {
                peer.SendBinary(QByteArray::fromStdString(text));
            } else {
                // fromUtf8 replaces a character that an edit cut in half, so a text message stays
                // valid UTF-8. The raw broken bytes go out through SendBinary.
                peer.Send(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
            }
            ++texts;
        }
        // Every connection ends one way or another: closed by the server, or given up by the client
        // once the server has shown it still answers.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The probe uses its own connection, because the fuzzed one may rightly be closed already.
        if (connections % 25 == 0) {
            auto probe = std::make_unique<HubPeer>(base, "/hubs/candles", token);
            ASSERT_TRUE(probe->Handshake()) << "the server stopped answering after " << connections << " connections";
            probe->Send(QStringLiteral("{\"type\":1,\"invocationId\":\"p\",\"target\":\"Ping\",\"arguments\":[]}\x1e"));
            ASSERT_TRUE(probe->Got("\"invocationId\":\"p\""));
        }
    }
    std::printf("fuzz: %d connections, %d texts\n", connections, texts);
    // Keeps a run that stalled on its first few connections from passing.
    EXPECT_GT(connections, 20);
    const auto held = [&server] {
        return server.CandleHub().HeldConnections() + server.TickerHub().HeldConnections() +
               server.UserHub().HeldConnections();
    };
    // The server learns of a client's leaving through the event loop, so the count reaches zero
    // some time after the last peer is gone.
    EXPECT_TRUE(WaitFor([&] { return held() == 0; }, std::chrono::seconds(5))) << held() << " connections still held";
}

}  // namespace
}  // namespace tavlin::testing
