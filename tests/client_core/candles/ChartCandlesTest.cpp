/*
 * Drives ChartCandles through loads, live candles and gap fills while the loader, the server
 * pages, the retry pause and the clock are all scripted. A load publishes the cached candles and
 * then the complete set; live candles merge into that list, and a skipped minute starts a fill
 * that fetches pages until the gap closes, the server confirms it or the attempts run out.
 * Published changes are collected in a list that the tests read back. A fill goes on after the
 * call that started it, so tests run the event loop until IsFilling turns false before they check
 * the result.
 */
#include "client_core/candles/ChartCandles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>

#include <QCoro/QCoroTimer>

#include "../async/ProcessEvents.h"
#include "client_core/candles/CandleMerge.h"
#include "tavlin_testing/CapturedLog.h"
#include "testserver/RunTask.h"

namespace tavlin::testing {
namespace {

const TavlinTimeframe& M1 = TavlinTimeframe::OneMinute();
// Tests count minutes from here: minute n opens at Start plus n minutes, so minute 299 is 14:59
// and minute 300 is 15:00.
const DateTime Start = DateTime::Utc(2026, 3, 2, 10, 0);

// Builds count finalized one-minute candles without a gap, the first opening at minute from. Each
// close depends on the minute (10.05 for minute 5), so candles of different minutes differ in
// price as well as in time. With lastOpen the newest one is still forming; an empty list stays
// empty.
std::vector<CandleDto> Minutes(int from, int count, bool lastOpen = false) {
    std::vector<CandleDto> list;
    for (int i = from; i < from + count; ++i) {
        list.emplace_back(Start + TimeSpan::FromMinutes(i), M1, 10, 11, 9, 10 + i * 0.01, 1, true);
    }
    if (lastOpen && !list.empty()) {
        const CandleDto& l = list.back();
        // The new candle is built in full from l before the assignment overwrites the element that
        // l refers to.
        list.back() = CandleDto(l.OpenTime(), M1, l.Open(), l.High(), l.Low(), l.Close(), l.Volume(), false);
    }
    return list;
}

// A QCoro task starts running when it is called, so this one is finished before the caller awaits
// it. The list is taken by value because the coroutine frame has to own it.
QCoro::Task<LoadedCandles> Ready(LoadedCandles list) { co_return list; }

// Holds a fill's pause or fetch until the test lets it go.
struct FillGate {
    bool released = false;
    // Counts the waits that have begun and is never lowered: above zero means a coroutine has
    // reached the gate, not that it is still there.
    int waiting = 0;
};

// Polls the gate every millisecond, so opening it takes effect only once the event loop runs
// again. The shared pointer is a parameter by value: the frame keeps the gate alive even when the
// callback that started the wait has been destroyed.
QCoro::Task<> HeldPause(std::shared_ptr<FillGate> gate) {
    ++gate->waiting;
    while (!gate->released) {
        auto tick = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await tick;
    }
}

// Waits through HeldPause, so a held fetch raises the same waiting count as a held pause and a
// test can watch for either in one way.
QCoro::Task<LoadedCandles> HeldPage(std::shared_ptr<FillGate> gate, LoadedCandles page) {
    auto holding = HeldPause(gate);
    co_await holding;
    co_return page;
}

// Answers the cache at once and hands out the complete set when the test says so.
class FakeLoader final : public ICandleLoader {
public:
    LoadedCandles cached;
    LoadedCandles complete;
    bool hasAnswer = true;
    // Read once, when a complete task starts. Clearing it later lets new loads through but does
    // not free one already held; only released does that.
    bool holdComplete = false;
    bool released = false;

    QCoro::Task<LoadedCandles> LoadAsync(TavlinExchange, std::string, TavlinTimeframe, TavlinMarket,
                                         std::int32_t) override {
        co_return complete;
    }
    QCoro::Task<std::optional<CacheFirstCandles>> LoadCacheFirstAsync(TavlinExchange, std::string, TavlinTimeframe,
                                                                      TavlinMarket, std::int32_t) override {
        if (!hasAnswer) co_return std::nullopt;
        CacheFirstCandles answer;
        // A missing cache becomes an empty list, so the caller cannot tell "no cache" from "cache
        // without candles"; a missing complete set stays an empty optional.
        answer.Cached = cached.value_or(std::vector<CandleDto>{});
        answer.Complete = std::make_shared<QCoro::Task<LoadedCandles>>(Complete(this));
        co_return answer;
    }
    QCoro::Task<std::optional<std::vector<TickerDto>>> LoadTickersAsync() override { co_return std::nullopt; }

private:
    static QCoro::Task<LoadedCandles> Complete(FakeLoader* self) {
        if (self->holdComplete) {
            auto waiting = QCoro::sleepFor(std::chrono::milliseconds(1));
            while (!self->released) {
                co_await waiting;
                waiting = QCoro::sleepFor(std::chrono::milliseconds(1));
            }
        }
        // Read after the wait, so a held load returns whatever complete contains at its release,
        // not what it contained when the load began.
        co_return self->complete;
    }
};

// Members are built in the order of their declaration: loader and log come before chart because
// its initializer uses them. The callbacks capture the fixture, so a test steers a running chart
// by changing now or pages.
class ChartCandlesTest : public ::testing::Test {
protected:
    ChartCandlesTest() {
        chart.OnChanged([this](const ChartCandlesChange& change) { changes.push_back(change); });
    }

    // Finishes at once, so a fill goes through its retries without real waiting while the
    // requested pauses are still recorded in delays.
    static QCoro::Task<> NoDelay(std::chrono::milliseconds) { co_return; }

    FakeLoader loader;
    std::deque<LoadedCandles> pages;
    std::vector<std::pair<DateTime, int>> asked;
    std::vector<std::chrono::milliseconds> delays;
    // 15:00, the moment minute 299 closes. The chart reads it through a callback, so assigning a
    // new value moves its clock.
    DateTime now = Start + TimeSpan::FromMinutes(300);
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    ChartSeries series{TavlinExchange::Binance, "BTCUSDT", TavlinMarket{}, M1, 300};
    ChartCandles chart{loader,
                       [this](ChartSeries, DateTime since, std::int32_t count) {
                           asked.emplace_back(since, count);
                           // With no page queued the fetch answers with an empty optional, meaning
                           // no answer, which is different from a page that holds no candles.
                           LoadedCandles page = pages.empty() ? LoadedCandles{} : pages.front();
                           if (!pages.empty()) pages.pop_front();
                           return Ready(page);
                       },
                       [this](std::chrono::milliseconds pause) {
                           delays.push_back(pause);
                           return NoDelay(pause);
                       },
                       [this] { return now; }, Logger(log, "ChartCandles")};
    std::vector<ChartCandlesChange> changes;
};

// Both publications replace the whole set, but only the first asks for a refit: the 300 complete
// candles take the place of the 200 cached ones without fitting the view a second time.
TEST_F(ChartCandlesTest, DrawsTheCacheThenTheCompleteSet) {
    loader.cached = Minutes(0, 200);
    loader.complete = Minutes(0, 300);
    const ChartLoadOutcome outcome = RunTask(chart.LoadAsync(series));
    EXPECT_EQ(outcome.Result, ChartLoadResult::Drawn);
    EXPECT_GE(outcome.DrawnFromCacheMs, 0);
    EXPECT_EQ(outcome.CachedCount, 200);
    EXPECT_EQ(outcome.CompleteCount, 300);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[0].IsNewSet && changes[0].Refit);
    EXPECT_EQ(changes[0].Candles->size(), 200u);
    EXPECT_TRUE(changes[1].IsNewSet);
    EXPECT_FALSE(changes[1].Refit);
    EXPECT_EQ(changes[1].Candles->size(), 300u);
}

// One candle is too few to draw. From the cache it is passed over and the load waits for the
// complete set; as the complete set it ends in NotEnoughHistory, while no candles from either
// source is Failed. The cases run on the same chart, so each load also replaces what the last one
// left.
TEST_F(ChartCandlesTest, OutcomesWithoutEnoughCandles) {
    struct Case {
        const char* name;
        LoadedCandles cached;
        LoadedCandles complete;
        ChartLoadResult result;
        std::int64_t drawnMs;
    };
    const Case cases[] = {
        {"one cached, complete set", Minutes(0, 1), Minutes(0, 300), ChartLoadResult::Drawn, -1},
        {"cache only", Minutes(0, 500), std::nullopt, ChartLoadResult::Drawn, 0},
        {"nothing", std::nullopt, std::nullopt, ChartLoadResult::Failed, -1},
        {"one complete candle", std::nullopt, Minutes(0, 1), ChartLoadResult::NotEnoughHistory, -1},
    };
    for (const Case& c : cases) {
        loader.cached = c.cached;
        loader.complete = c.complete;
        const ChartLoadOutcome outcome = RunTask(chart.LoadAsync(series));
        EXPECT_EQ(outcome.Result, c.result) << c.name;
        // Only the sign is compared, since the elapsed time varies: negative means that nothing
        // was drawn from the cache.
        EXPECT_EQ(outcome.DrawnFromCacheMs < 0, c.drawnMs < 0) << c.name;
    }
}

TEST_F(ChartCandlesTest, ALaterLoadSupersedesTheFirst) {
    loader.cached = Minutes(0, 200);
    loader.complete = Minutes(0, 300);
    loader.holdComplete = true;
    std::optional<ChartLoadOutcome> first;
    // The lambda captures nothing because its closure is gone at the end of this statement, while
    // the coroutine is still suspended. What the coroutine needs travels as parameters, which live
    // in its frame; the two references point to objects that outlast it.
    auto running = [](ChartCandles& chart, ChartSeries series, std::optional<ChartLoadOutcome>& out) -> QCoro::Task<> {
        auto loading = chart.LoadAsync(series);
        out = co_await loading;
    }(chart, series, first);
    // One change means the first load has drawn its cache and is now held waiting for its complete
    // set. Starting the second load any earlier would test a different moment.
    ASSERT_TRUE(ProcessEventsUntil([&] { return changes.size() == 1; }));
    // Affects the second load only; the first has already passed this check and keeps polling
    // released.
    loader.holdComplete = false;
    const ChartLoadOutcome second = RunTask(chart.LoadAsync(series));
    loader.released = true;
    ASSERT_TRUE(ProcessEventsUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first->Result, ChartLoadResult::Superseded);
    EXPECT_EQ(second.Result, ChartLoadResult::Drawn);
    EXPECT_EQ(changes.size(), 3u);  // first cache, second cache, second complete set
}

TEST_F(ChartCandlesTest, LiveCandlesMergeAndAGapIsFilled) {
    loader.cached = Minutes(0, 300, true);
    loader.complete = std::nullopt;
    RunTask(chart.LoadAsync(series));
    const std::size_t published = changes.size();
    // 15:00 finishes and 15:01 opens: merged by open time.
    chart.ApplyLiveCandle(series.MarketKey(), Minutes(299, 1)[0]);
    chart.ApplyLiveCandle(series.MarketKey(), Minutes(300, 1, true)[0]);
    EXPECT_EQ(chart.Candles().size(), 301u);
    EXPECT_TRUE(chart.Candles()[299].IsFinalized());
    EXPECT_GT(changes.size(), published);
    EXPECT_FALSE(changes.back().IsNewSet);

    // Minute 303 skips two: the server fills them in on the first attempt.
    pages.push_back(Minutes(301, 3, true));
    // The clock has to move along with the candles, or minute 303 would count as too far ahead and
    // be dropped.
    now = Start + TimeSpan::FromMinutes(304);
    chart.ApplyLiveCandle(series.MarketKey(), Minutes(303, 1, true)[0]);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
    ASSERT_FALSE(asked.empty());
    // The request starts at minute 300, one bar before the first missing one, 301.
    EXPECT_EQ(asked[0].first, Start + TimeSpan::FromMinutes(300));
    // 301 candles, plus live minute 303, plus 301 and 302 from the page, make 304.
    EXPECT_EQ(chart.Candles().size(), 304u);
    EXPECT_TRUE(CandleMerge::MissingOpenTimes(chart.Candles(), M1, 304).empty());
}

TEST_F(ChartCandlesTest, AGapTheServerCannotFillIsTriedNineTimesTwentySecondsApart) {
    loader.cached = Minutes(0, 10);
    auto withGap = Minutes(0, 10);
    // Removes minute 5 and leaves nine candles, 0 to 4 and 6 to 9. No page is queued, so no fetch
    // gets an answer.
    withGap.erase(withGap.begin() + 5);
    loader.cached = withGap;
    loader.complete = std::nullopt;
    RunTask(chart.LoadAsync(series));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
    EXPECT_EQ(asked.size(), 9u);
    // Pauses lie between attempts, with none before the first or after the last: nine fetches,
    // eight pauses.
    EXPECT_EQ(delays, std::vector<std::chrono::milliseconds>(8, std::chrono::milliseconds(20'000)));
}

// An answer that carries finalized candles from beyond the gap but still lacks minute 5 counts as
// final, so the fill ends after one fetch instead of nine.
TEST_F(ChartCandlesTest, AGapTheServerConfirmsEmptyStopsTheFill) {
    auto withGap = Minutes(0, 10);
    withGap.erase(withGap.begin() + 5);
    loader.cached = withGap;
    loader.complete = std::nullopt;
    pages.push_back(withGap);  // finalized candles after the gap came back without it
    RunTask(chart.LoadAsync(series));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
    EXPECT_EQ(asked.size(), 1u);
    // Nine candles take ten slots, minutes 0 to 9, because the confirmed gap keeps an empty slot
    // of its own.
    EXPECT_EQ(changes.back().Slots->AlignedSlots, 10);
}

// The window closing while a gap fill waits for its pause or its fetch: the set goes, the wait ends later,
// and the fill stops without touching it (the address sanitizer sees any read of the freed set).
TEST_F(ChartCandlesTest, AFillWaitingWhenTheSetGoesEndsWithoutTouchingIt) {
    auto withGap = Minutes(0, 10);
    withGap.erase(withGap.begin() + 5);
    for (const bool inThePause : {true, false}) {
        SCOPED_TRACE(inThePause ? "waiting for the pause" : "waiting for the fetch");
        auto gate = std::make_shared<FillGate>();
        int fetches = 0;
        loader.cached = withGap;
        loader.complete = std::nullopt;
        // The set is built here and not taken from the fixture because the test has to destroy it
        // in the middle of a fill.
        auto set = std::make_unique<ChartCandles>(
            loader,
            [gate, inThePause, &fetches](ChartSeries, DateTime, std::int32_t) {
                ++fetches;
                // An immediate empty answer sends the fill on to its pause, where the gate holds
                // it; otherwise the fetch itself is held.
                return inThePause ? Ready(LoadedCandles{}) : HeldPage(gate, LoadedCandles{});
            },
            [gate](std::chrono::milliseconds) { return HeldPause(gate); }, [this] { return now; },
            Logger(log, "ChartCandles"));
        RunTask(set->LoadAsync(series));
        ASSERT_TRUE(ProcessEventsUntil([&] { return gate->waiting > 0; }));
        ASSERT_TRUE(set->IsFilling());
        const int fetchesBefore = fetches;
        set.reset();
        gate->released = true;
        // The condition never holds, so this simply runs the event loop for 50 ms, long enough for
        // the one-millisecond polls to see the open gate and resume the fill.
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(fetches, fetchesBefore);
    }
}

// A live candle that changes only prices keeps the slots of the set; one that opens a bar, and the
// series loaded again, give new ones. Whichever it is, they are the slots built afresh from the set.
TEST_F(ChartCandlesTest, SlotsAreKeptOnlyWhileTheOpenTimesStandTable) {
    loader.cached = Minutes(0, 300, true);
    loader.complete = std::nullopt;
    RunTask(chart.LoadAsync(series));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
    now = Start + TimeSpan::FromMinutes(301);
    const DateTime open = chart.Candles().back().OpenTime();
    // Order matters: each candle is applied to the list the previous case left behind. Minute 300
    // must open before its price can move.
    const struct {
        const char* name;
        CandleDto live;
        bool kept;
    } cases[] = {
        {"the open bar's prices move", CandleDto(open, M1, 10, 12, 9, 11.5, 2, false), true},
        {"and move again", CandleDto(open, M1, 10, 12.5, 8, 9.5, 3, false), true},
        {"the bar finishes", CandleDto(open, M1, 10, 12.5, 8, 9.7, 3, true), true},
        {"the next bar opens", Minutes(300, 1, true)[0], false},
        {"its prices move", CandleDto(Start + TimeSpan::FromMinutes(300), M1, 10, 11, 9, 10.4, 1, false), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Holding the old slots keeps their memory in use, so new slots cannot land at the same
        // address and pass for kept ones in the identity check below.
        const std::shared_ptr<const ChartSlots> before = changes.back().Slots;
        const std::size_t published = changes.size();
        chart.ApplyLiveCandle(series.MarketKey(), c.live);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
        ASSERT_GT(changes.size(), published);
        const ChartSlots& after = *changes.back().Slots;
        EXPECT_EQ(&after == before.get(), c.kept);
        const auto fresh = ChartSlots::Build(chart.Candles(), M1, {});
        EXPECT_EQ(after.Times, fresh->Times);
        EXPECT_EQ(after.CandleIndex, fresh->CandleIndex);
        EXPECT_EQ(after.CandleSlots, fresh->CandleSlots);
        EXPECT_EQ(after.AlignedSlots, fresh->AlignedSlots);
        EXPECT_EQ(after.FirstCandle, fresh->FirstCandle);
    }
    const std::shared_ptr<const ChartSlots> live = changes.back().Slots;
    RunTask(chart.LoadAsync(series));
    EXPECT_NE(changes.back().Slots, live);
}

// Every change of the list raises the revision; after a single change, the candles before ChangedFrom are
// those of the list before it, so a reader that kept them reads the list again only from there. A live
// candle that changes nothing raises nothing.
TEST_F(ChartCandlesTest, TheRevisionNamesTheFirstCandleThatChangedTable) {
    loader.cached = Minutes(0, 300, true);
    loader.complete = std::nullopt;
    RunTask(chart.LoadAsync(series));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
    now = Start + TimeSpan::FromMinutes(301);
    const DateTime open = chart.Candles().back().OpenTime();
    const struct {
        const char* name;
        CandleDto live;
        // Also the index in the list: it starts at minute 0 and has no gaps, so minute 296 sits at
        // index 296.
        std::optional<std::size_t> from;  // none: nothing changes
    } cases[] = {
        {"the open bar's prices move", CandleDto(open, M1, 10, 12, 9, 11.5, 2, false), 299},
        {"and move again", CandleDto(open, M1, 10, 12.5, 8, 9.5, 3, false), 299},
        {"the bar finishes", CandleDto(open, M1, 10, 12.5, 8, 9.7, 3, true), 299},
        {"an open candle of the finished bar", CandleDto(open, M1, 10, 13, 8, 9.9, 3, false), std::nullopt},
        {"the next bar opens", Minutes(300, 1, true)[0], 300},
        {"its prices move", CandleDto(Start + TimeSpan::FromMinutes(300), M1, 10, 11, 9, 10.4, 1, false), 300},
        {"a bar a few back replaced", CandleDto(Start + TimeSpan::FromMinutes(296), M1, 10, 11, 9, 12.5, 1, true), 296},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CandleDto> before = chart.Candles();
        const std::uint64_t revision = chart.Revision();
        chart.ApplyLiveCandle(series.MarketKey(), c.live);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
        if (!c.from) {
            EXPECT_EQ(chart.Revision(), revision);
            EXPECT_EQ(chart.Candles(), before);
            continue;
        }
        // Exactly one step, because the comparison with before holds only across a single change.
        ASSERT_EQ(chart.Revision(), revision + 1);
        EXPECT_EQ(chart.ChangedFrom(), *c.from);
        // Guards the iterator arithmetic below. Equality is allowed: when a bar is appended,
        // ChangedFrom is 300, the old size, and the old tail is empty.
        ASSERT_LE(chart.ChangedFrom(), before.size());
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(chart.ChangedFrom()),
                               chart.Candles().begin()));
        // The tails must differ, or ChangedFrom would report a change that did not happen. In the
        // last case they are the five candles 296 to 300.
        EXPECT_NE(
            std::vector<CandleDto>(chart.Candles().begin() + static_cast<std::ptrdiff_t>(chart.ChangedFrom()),
                                   chart.Candles().end()),
            std::vector<CandleDto>(before.begin() + static_cast<std::ptrdiff_t>(chart.ChangedFrom()), before.end()));
    }
    // A new list starts again from its first candle.
    const std::uint64_t revision = chart.Revision();
    RunTask(chart.LoadAsync(series));
    EXPECT_GT(chart.Revision(), revision);
    EXPECT_EQ(chart.ChangedFrom(), 0u);
}

// A live candle from far ahead of the clock is no market data: it is dropped, said once per stream,
// and neither opens a gap to fill nor moves the stream's last live time.
TEST_F(ChartCandlesTest, LiveCandlesFarAheadOfTheClockAreDropped) {
    loader.cached = Minutes(0, 300, true);
    loader.complete = std::nullopt;
    RunTask(chart.LoadAsync(series));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
    // 14:59:30, halfway through minute 299. Minute 301 opens 90 seconds later, within two bars,
    // while three minutes ahead of the clock is 15:02:30 and beyond them.
    now = Start + TimeSpan::FromMinutes(299) + TimeSpan::FromSeconds(30);
    struct Case {
        const char* name;
        DateTime openTime;
        bool taken;
    };
    const Case cases[] = {
        {"ten years ahead", now + TimeSpan::FromDays(3650), false},
        {"year 9999", DateTime::Utc(9999, 12, 31, 23, 59), false},
        {"three bars ahead", now + TimeSpan::FromMinutes(3), false},
        {"two bars ahead", Start + TimeSpan::FromMinutes(301), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = chart.Candles().size();
        const std::size_t published = changes.size();
        // Clears the earlier requests, so an empty list afterwards shows that this candle started
        // no fetch.
        asked.clear();
        chart.ApplyLiveCandle(series.MarketKey(), CandleDto(c.openTime, M1, 10, 11, 9, 10, 1, false));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !chart.IsFilling(); }));
        if (!c.taken) {
            EXPECT_EQ(chart.Candles().size(), before);
            EXPECT_EQ(changes.size(), published);
            EXPECT_TRUE(asked.empty());
        } else {
            EXPECT_EQ(chart.Candles().back().OpenTime(), c.openTime);
        }
    }
    // Three candles were dropped, yet the stream warned once.
    EXPECT_EQ(log->Count(LogLevel::Warning, "more than two bars ahead of the clock"), 1U);
    // Another stream says so once for itself.
    chart.ApplyLiveCandle(ChartMarket{TavlinExchange::Binance, "ETHUSDT", TavlinMarket{}},
                          CandleDto(now + TimeSpan::FromDays(1), M1, 10, 11, 9, 10, 1, false));
    EXPECT_EQ(log->Count(LogLevel::Warning, "more than two bars ahead of the clock"), 2U);
}

}  // namespace
}  // namespace tavlin::testing
