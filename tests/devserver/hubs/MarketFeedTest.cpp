/*
 * Drives the market feed with a clock the test owns and reads back what the hub peers received. A
 * test subscribes over WebSocket, moves the clock, calls Beat() and waits for the pushes, which
 * the helpers parse out of the peer's raw text. Expected candles and ticks come from the server's
 * own market at the same moment, so they are compared exactly. Since pushes travel through the
 * event loop, tests wait for a count and call Settle() before claiming that nothing more came. The
 * last test leaves the beats to the feed's timer.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/market/TickerTickDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "devserver/hubs/MarketFeed.h"
#include "devserver/market/SyntheticMarket.h"
#include "tests/devserver/DevServerFixture.h"

namespace tavlin::testing {
namespace {

const QString Rs = QStringLiteral("\x1e");

// The three names are kept as the push spelled them, because a connection must hear a market under
// the names it sent.
struct PushedCandle {
    std::string Exchange;
    std::string Symbol;
    std::string Market;
    CandleDto Candle;
};

// The invocations of the target among what the peer received, in order, one record at a time.
std::vector<QJsonArray> Arguments(const HubPeer& peer, const QString& target) {
    std::vector<QJsonArray> found;
    // Reads the whole list anew on each call, so results add up from beat to beat until a test
    // clears Received.
    for (const QString& message : peer.Received) {
        // One message may carry several records. A record is taken to lie within one message.
        for (const QString& record : message.split(Rs, Qt::SkipEmptyParts)) {
            // Text that isn't a JSON object gives an empty one, whose type reads as 0, so it is
            // skipped along with handshake replies, completions and pings.
            const QJsonObject object = QJsonDocument::fromJson(record.toUtf8()).object();
            if (object.value("type").toInt() == 1 && object.value("target").toString() == target) {
                found.push_back(object.value("arguments").toArray());
            }
        }
    }
    return found;
}

// The reader of the API contracts takes text, so a parsed object is turned back into it. This way
// the pushes are read with the contracts' own reader.
std::string JsonText(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<PushedCandle> Candles(const HubPeer& peer) {
    std::vector<PushedCandle> candles;
    for (const QJsonArray& args : Arguments(peer, "ReceiveCandle")) {
        // The order of the push's arguments: exchange, symbol, market, candle.
        candles.push_back({args[0].toString().toStdString(), args[1].toString().toStdString(),
                           args[2].toString().toStdString(),
                           ApiJsonContext::Read<CandleDto>(JsonText(args[3].toObject()))});
    }
    return candles;
}

std::vector<TickerTickDto> Ticks(const HubPeer& peer) {
    std::vector<TickerTickDto> ticks;
    for (const QJsonArray& args : Arguments(peer, "ReceiveTicker")) {
        // A ticker push has a single argument, and the tick itself names its market.
        ticks.push_back(ApiJsonContext::Read<TickerTickDto>(JsonText(args[0].toObject())));
    }
    return ticks;
}

// arguments must be the text of a JSON array. id and target go in unescaped.
QString Invocation(const QString& id, const QString& target, const QString& arguments) {
    return R"({"type":1,"invocationId":")" + id + R"(","target":")" + target + R"(","arguments":)" + arguments + "}" +
           Rs;
}

// The brace directly after the id makes this match success alone: an error completion goes on with
// an "error" field there.
QString Completion(const QString& id) { return R"({"type":3,"invocationId":")" + id + R"("})"; }

// The server's hubs over a clock the test moves; the feed beats only when the test says so.
class MarketFeedTest : public DevServerTest {
protected:
    static constexpr std::int64_t Second = TimeSpan::TicksPerSecond;

    // Hides the fixture's Start, which is why the base one is called by its full name. The clock
    // is set first, or the server would start at tick 0.
    void Start(DateTime at) {
        clock->store(at.Ticks());
        auto settings = QuickSettings();
        // The lambda holds its own share of the clock, so the clock lives as long as the server
        // keeps the settings. It is atomic so that a read from another thread would be sound.
        settings.Clock = [clock = clock] { return DateTime(clock->load(), DateTimeKind::Utc); };
        DevServerTest::Start(settings);
    }
    DateTime Now() const { return DateTime(clock->load(), DateTimeKind::Utc); }
    // Moves time without a beat, and may move it back.
    void MoveTo(DateTime at) { clock->store(at.Ticks()); }

    // Subscribes the candle hub connection to the market, names as given, and waits for the completion.
    void Subscribe(HubPeer& peer, const QString& exchange, const QString& symbol, const QString& market,
                   const QString& method = "Subscribe") {
        // The counter runs across the test's peers, so an older completion can't be taken for this
        // one.
        const QString id = QString::number(++invocations);
        peer.Send(Invocation(id, method, QString(R"(["%1","%2","%3"])").arg(exchange, symbol, market)));
        // A failed ASSERT leaves this helper but not the calling test, which runs on marked as
        // failed.
        ASSERT_TRUE(peer.Got(Completion(id))) << method.toStdString() << " " << symbol.toStdString();
    }
    void Watch(HubPeer& peer, const QString& keysJson, const QString& method = "SubscribeMany") {
        const QString id = QString::number(++invocations);
        // The method takes one argument, a list of keys, so the list is wrapped in a second pair
        // of brackets.
        peer.Send(Invocation(id, method, "[" + keysJson + "]"));
        ASSERT_TRUE(peer.Got(Completion(id))) << method.toStdString();
    }
    // One beat at that moment, then the event loop runs until the pushes had time to arrive.
    void BeatAt(DateTime at, const std::vector<HubPeer*>& expecting, std::size_t candles) {
        // The clock has to move before the beat, which reads it. The count to wait for is a peer's
        // total of candles and ticks since Received was last cleared, not the number from this
        // beat.
        MoveTo(at);
        server->Feed().Beat();
        for (HubPeer* peer : expecting) {
            // Returns as soon as enough has come, so surplus pushes go unnoticed here; callers
            // compare the exact size themselves.
            EXPECT_TRUE(WaitFor([&] { return Candles(*peer).size() + Ticks(*peer).size() >= candles; }));
        }
    }
    // Lets pushes that should not come have their chance.
    static void Settle() {
        // The condition is never met, so the event loop runs for the full 100 ms.
        WaitFor([] { return false; }, std::chrono::milliseconds(100));
    }

    // Asks for one candle up to now, which is the minute still forming. The names must belong to a
    // ticker of the market, since the result of Find is used unchecked.
    CandleDto MarketMinute(const char* exchange, const char* symbol, const char* market, DateTime now) const {
        const TickerDto* ticker = server->Market().Find(exchange, symbol, market);
        return server->Market()
            .Candles(*ticker, TavlinTimeframe::OneMinute(), 1, std::nullopt, std::nullopt, now)
            .back();
    }

    // Shared with the server's clock function; a store here is what the next beat sees.
    std::shared_ptr<std::atomic<std::int64_t>> clock = std::make_shared<std::atomic<std::int64_t>>(0);
    int invocations = 0;
};

// Every second the forming minute of the market; at the minute the finished candle, then the new one.
TEST_F(MarketFeedTest, FormingCandlesEverySecondAndTheFinishedOneAtTheMinute) {
    // Three seconds before the minute ends, so the beat at second 3 is the first one in 12:01.
    const DateTime start = DateTime::Utc(2026, 6, 1, 12, 0, 57);
    Start(start);
    auto peer = Connected("/hubs/candles");
    Subscribe(*peer, "Kraken", "BTCUSD", "Spot");

    struct Beat {
        int second;  // after start
        bool finishes;
    };
    // The totals after the six beats are 1, 2, 3, 5, 6 and 7, as the beat that crosses the minute
    // sends two candles.
    const Beat beats[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}, {5, false}};
    std::size_t expected = 0;
    for (const Beat& beat : beats) {
        // The 300 ms keep the beats off the full second, so the open time has to be floored:
        // 12:01:00.3 belongs to 12:01:00.
        const DateTime at = start + TimeSpan(beat.second * Second + 300 * TimeSpan::TicksPerMillisecond);
        SCOPED_TRACE(at.ToRoundTripString());
        const std::size_t before = expected;
        expected += beat.finishes ? 2 : 1;
        BeatAt(at, {peer.get()}, expected);
        const auto candles = Candles(*peer);
        ASSERT_EQ(candles.size(), expected);
        if (beat.finishes) {
            // before is the index of this beat's first candle. At the crossing it is 3: the
            // finished 12:00 is at 3 and the new 12:01 at 4.
            const CandleDto& finished = candles[before].Candle;
            EXPECT_TRUE(finished.IsFinalized());
            EXPECT_EQ(finished.OpenTime(), DateTime::Utc(2026, 6, 1, 12, 0));
            // The market numbers its minutes from the Unix epoch, so the ticks since then are
            // divided by those of a minute.
            const std::int64_t minute = (finished.OpenTime().Ticks() - DateTime::UnixEpochTicks) / (60 * Second);
            EXPECT_EQ(finished, *server->Market().MinuteCandle(
                                    server->Market().Find("kraken", "BTCUSD", "spot")->TickerId, minute));
        }
        const PushedCandle& forming = candles.back();
        EXPECT_EQ(forming.Exchange, "Kraken");
        EXPECT_EQ(forming.Symbol, "BTCUSD");
        EXPECT_EQ(forming.Market, "Spot");
        EXPECT_FALSE(forming.Candle.IsFinalized());
        EXPECT_EQ(forming.Candle.OpenTime(), TavlinTimeframe::OneMinute().Floor(at));
        EXPECT_EQ(forming.Candle, MarketMinute("kraken", "BTCUSD", "spot", at));
    }
    // The forming candle moved between the beats of one minute.
    const auto candles = Candles(*peer);
    // Entries 0 and 1 both belong to 12:00, entries 5 and 6 both to 12:01. Entry 3 is the finished
    // candle and is left out.
    EXPECT_NE(candles[0].Candle.Close(), candles[1].Candle.Close());
    EXPECT_NE(candles[5].Candle.Close(), candles[6].Candle.Close());
}

// A beat that comes late sends each minute finished since the one before (up to a limit), oldest first.
TEST_F(MarketFeedTest, ALateBeatCatchesUpOnTheFinishedMinutes) {
    const DateTime start = DateTime::Utc(2026, 6, 1, 12, 0, 30);
    Start(start);
    auto peer = Connected("/hubs/candles");
    Subscribe(*peer, "Kraken", "ETHUSD", "Spot");
    // At 12:03:30 the minutes 12:00, 12:01 and 12:02 are over and 12:03 is forming, which makes 4.
    BeatAt(start + TimeSpan::FromMinutes(3), {peer.get()}, 4);
    auto candles = Candles(*peer);
    ASSERT_EQ(candles.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(candles[i].Candle.IsFinalized()) << i;
        EXPECT_EQ(candles[i].Candle.OpenTime(), DateTime::Utc(2026, 6, 1, 12, i)) << i;
    }
    EXPECT_FALSE(candles[3].Candle.IsFinalized());

    peer->Received.clear();
    // At 17:00:30 the minutes from 12:03 to 16:59 are over, 297 of them. The feed sends no more
    // than its limit, plus the forming candle.
    BeatAt(start + TimeSpan::FromHours(5), {peer.get()}, devserver::MarketFeed::MaxFinishedPerBeat + 1);
    candles = Candles(*peer);
    ASSERT_EQ(candles.size(), static_cast<std::size_t>(devserver::MarketFeed::MaxFinishedPerBeat + 1));
    EXPECT_EQ(candles.back().Candle.OpenTime(), DateTime::Utc(2026, 6, 1, 17, 0));

    // A clock set back finishes nothing.
    peer->Received.clear();
    // Back to 16:00:30, an hour before the last beat. The one candle expected is the forming one,
    // and Settle() gives repeated finished ones time to show up.
    BeatAt(start + TimeSpan::FromHours(4), {peer.get()}, 1);
    Settle();
    EXPECT_EQ(Candles(*peer).size(), 1u);
}

// One tick a second for every watched ticker, at the market's price; coins not watched, delisted or
// unknown get none.
TEST_F(MarketFeedTest, OneTickASecondPerWatchedTicker) {
    const DateTime start = DateTime::Utc(2026, 6, 1, 9, 15, 0);
    Start(start);
    auto peer = Connected("/hubs/tickers");
    // Two live tickers, one delisted and one unknown share a list. Watch() expects a plain
    // completion, so the dead keys must not make the whole call fail.
    Watch(*peer, R"([{"exchange":"kraken","symbol":"BTCUSD","market":"spot"},)"
                 R"({"exchange":"Binance","symbol":"ETHUSDT","market":"Spot"},)"
                 R"({"exchange":"kraken","symbol":"LUNAUSD","market":"spot"},)"
                 R"({"exchange":"kraken","symbol":"NOPEUSD","market":"spot"}])");
    for (int second = 1; second <= 3; ++second) {
        // Two live tickers make totals of 2, 4 and 6.
        BeatAt(start + TimeSpan(second * Second), {peer.get()}, 2 * second);
    }
    Settle();
    const auto ticks = Ticks(*peer);
    ASSERT_EQ(ticks.size(), 6u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const TickerTickDto& tick = ticks[i];
        SCOPED_TRACE(tick.ToString());
        // Ticks come in pairs: 0 and 1 belong to second 1, 2 and 3 to second 2, 4 and 5 to second
        // 3.
        const DateTime at = start + TimeSpan(static_cast<std::int64_t>(i / 2 + 1) * Second);
        EXPECT_EQ(tick.Timestamp(), at);
        const TickerDto* ticker = server->Market().Find(tick.Exchange(), tick.Symbol(), tick.Market());
        ASSERT_NE(ticker, nullptr);
        EXPECT_EQ(tick, *server->Market().Tick(*ticker, at));
        // The last price must equal the close of the forming minute at that moment, so the ticker
        // and candle hubs tell the same story.
        EXPECT_EQ(tick.Last(),
                  MarketMinute(tick.Exchange().c_str(), tick.Symbol().c_str(), tick.Market().c_str(), at).Close());
    }
    for (std::size_t beat = 0; beat < 3; ++beat) {
        // Compared as sets, because the order of the tickers within a beat is left open.
        EXPECT_EQ((std::set<std::string>{ticks[2 * beat].Symbol(), ticks[2 * beat + 1].Symbol()}),
                  (std::set<std::string>{"BTCUSD", "ETHUSDT"}));
    }
    EXPECT_NE(ticks[0].Last(), ticks[2].Last());  // the price moved in a second
}

// Only the markets a connection holds reach it: not those it left, nor those others hold.
TEST_F(MarketFeedTest, UnsubscribedMarketsGetNothing) {
    const DateTime start = DateTime::Utc(2026, 6, 1, 12, 0, 10);
    Start(start);
    // The holder keeps one market and leaves another, the leaver gives up its only one, the
    // bystander takes none, and the watcher does the same as the leaver on the ticker hub.
    auto holder = Connected("/hubs/candles");
    auto bystander = Connected("/hubs/candles");
    auto leaver = Connected("/hubs/candles");
    auto watcher = Connected("/hubs/tickers");
    Subscribe(*holder, "Kraken", "BTCUSD", "Spot");
    Subscribe(*holder, "Kraken", "SOLUSD", "Spot");
    Subscribe(*holder, "Kraken", "SOLUSD", "Spot", "Unsubscribe");
    Subscribe(*leaver, "Kraken", "ETHUSD", "Spot");
    Subscribe(*leaver, "Kraken", "ETHUSD", "Spot", "Unsubscribe");
    const QString key = R"([{"exchange":"kraken","symbol":"BTCUSD","market":"spot"}])";
    Watch(*watcher, key);
    Watch(*watcher, key, "UnsubscribeMany");

    // SOLUSD and ETHUSD must be gone from the hub's list once their last holder has left them.
    EXPECT_EQ(server->CandleHub().SubscribedMarkets().size(), 1u);
    EXPECT_TRUE(server->TickerHub().SubscribedTickers().empty());
    // Taken after the subscriptions, since handshake answers and completions already count as
    // received. From here on the sizes must not change.
    const std::size_t quiet[] = {bystander->Received.size(), leaver->Received.size(), watcher->Received.size()};
    for (int second = 1; second <= 2; ++second) {
        BeatAt(start + TimeSpan(second * Second), {holder.get()}, static_cast<std::size_t>(second));
    }
    Settle();
    const auto candles = Candles(*holder);
    ASSERT_EQ(candles.size(), 2u);
    for (const PushedCandle& c : candles) EXPECT_EQ(c.Symbol, "BTCUSD");
    EXPECT_EQ(bystander->Received.size(), quiet[0]);
    EXPECT_EQ(leaver->Received.size(), quiet[1]);
    EXPECT_EQ(watcher->Received.size(), quiet[2]);

    // Nothing subscribed at all: a beat sends nothing.
    Subscribe(*holder, "Kraken", "BTCUSD", "Spot", "Unsubscribe");
    // The result of Beat() tells it directly, so there is no need to wait for pushes that don't
    // come.
    EXPECT_EQ(server->Feed().Beat(), 0);
}

// The window subscribes with the member names ("Kraken", "Spot"); older clients with the wire names.
// Each connection hears the market under the names it sent; markets that are not live stay silent.
TEST_F(MarketFeedTest, MarketNamesAreTakenInTheFormsTheClientsSend) {
    // The first three names are sent and expected back unchanged. The wire names serve to look up
    // the same market for the expected candle.
    struct Case {
        const char* exchange;
        const char* symbol;
        const char* market;
        const char* wireExchange;  // nullptr: nothing is pushed
        const char* wireMarket;
    };
    // The first two rows are one market under two spellings, held by two connections, and each
    // must hear its own. KRAKEN and SPOT must likewise come back in capitals.
    const Case cases[] = {
        {"Kraken", "BTCUSD", "Spot", "kraken", "spot"},
        {"kraken", "BTCUSD", "spot", "kraken", "spot"},
        {"KRAKEN", "DOGEUSD", "SPOT", "kraken", "spot"},
        {"Kraken", "BTCUSD", "Futures", "kraken", "futures"},
        {"Kraken", "ETHUSD", "Margin", "kraken", "margin"},
        {"Binance", "BTCUSDT", "Spot", "binance", "spot"},
        {"binance", "SOLUSDT", "futures", "binance", "futures"},
        {"Kraken", "LUNAUSD", "Spot", nullptr, nullptr},   // delisted
        {"Kraken", "FTTUSD", "Spot", nullptr, nullptr},    // delisted, no history
        {"Kraken", "BTCUSDT", "Spot", nullptr, nullptr},   // another exchange's symbol
        {"Coinbase", "BTCUSD", "Spot", nullptr, nullptr},  // an exchange this market does not have
        {"Kraken", "BTCUSD", "Options", nullptr, nullptr},
        {"Kraken", "btcusd", "Spot", nullptr, nullptr},  // symbols are matched exactly
    };
    const DateTime at = DateTime::Utc(2026, 6, 1, 12, 0, 10);
    Start(at);
    std::vector<std::unique_ptr<HubPeer>> peers;
    for (const Case& c : cases) {
        peers.push_back(Connected("/hubs/candles"));
        // Expects a plain completion for the silent rows too: a market that isn't live is accepted
        // and then gets no pushes.
        Subscribe(*peers.back(), c.exchange, c.symbol, c.market);
    }
    // One beat serves all the peers. The clock stays at the starting moment, so the expected
    // candles are computed for the same time.
    server->Feed().Beat();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.exchange) + " " + c.symbol + " " + c.market);
        if (c.wireExchange == nullptr) continue;
        ASSERT_TRUE(WaitFor([&] { return !Candles(*peers[i]).empty(); }));
        const auto candles = Candles(*peers[i]);
        ASSERT_EQ(candles.size(), 1u);
        EXPECT_EQ(candles[0].Exchange, c.exchange);
        EXPECT_EQ(candles[0].Symbol, c.symbol);
        EXPECT_EQ(candles[0].Market, c.market);
        EXPECT_EQ(candles[0].Candle, MarketMinute(c.wireExchange, c.symbol, c.wireMarket, at));
    }
    // The silent rows are checked last, when the pushes of the same beat have reached the live
    // rows and stray ones have had their time.
    Settle();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].wireExchange == nullptr) {
            EXPECT_TRUE(Candles(*peers[i]).empty())
                << cases[i].exchange << " " << cases[i].symbol << " " << cases[i].market;
        }
    }
}

// Left to its timer and a fast clock (a minute in a second), the feed pushes by itself.
TEST_F(MarketFeedTest, TheTimerDrivesTheFeedFromTheClock) {
    QElapsedTimer real;
    real.start();
    const DateTime start = DateTime::Utc(2026, 6, 1, 12, 0, 0);
    auto settings = QuickSettings();
    // At sixty times real speed, a beat every 20 ms moves the market by 1.2 seconds, so a minute
    // is seen about fifty times.
    settings.FeedInterval = std::chrono::milliseconds(20);
    // Nanoseconds divided by 100 are ticks. One real second gives 10,000,000 of them, times 60
    // makes 600,000,000, which is a minute. The lambda copies the running timer, and the copy
    // counts from the same start.
    settings.Clock = [start, real] { return start + TimeSpan(real.nsecsElapsed() / 100 * 60); };
    // Goes past this fixture's own Start, which would put the hand-moved clock in place of the
    // fast one.
    DevServerTest::Start(settings);
    auto peer = Connected("/hubs/candles");
    Subscribe(*peer, "Kraken", "BTCUSD", "Spot");
    const auto finishedAndMore = [&] {
        const auto candles = Candles(*peer);
        const auto finished =
            std::find_if(candles.begin(), candles.end(), [](const PushedCandle& c) { return c.Candle.IsFinalized(); });
        // The distance includes the finished candle, so 3 means that two more came after it and
        // the feed didn't stop at the minute.
        return finished != candles.end() && candles.end() - finished >= 3;
    };
    // A minute ends after about one real second; the ten seconds leave room for a slow machine.
    ASSERT_TRUE(WaitFor(finishedAndMore, std::chrono::seconds(10)));
    for (const PushedCandle& c : Candles(*peer)) {
        EXPECT_EQ(c.Candle.TimeFrame(), TavlinTimeframe::OneMinute());
    }
}

}  // namespace
}  // namespace tavlin::testing
