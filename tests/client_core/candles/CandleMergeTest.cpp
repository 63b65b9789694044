/*
 * Fixes the rules by which candle lists are joined, updated by live candles and laid out on a
 * chart. The CandleMerge tests cover merging, filling gaps beside a live candle, applying candles
 * of the same or a finer timeframe, and listing missing open times. The ChartSlots tests cover the
 * capped grid built from such a list and how values, one for each candle, are placed on its slots.
 * Most cases tell candles apart by their close alone, since the shared helper fixes open and
 * volume.
 */
#include "client_core/candles/CandleMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "client_core/candles/ChartSlots.h"

namespace tavlin::testing {
namespace {

DateTime At(int hour, int minute) { return DateTime::Utc(2026, 3, 2, hour, minute); }

// Open is always 10 and volume 5. A high or low of 0 means not given and is chosen to hold both
// open and close: a close of 7 gives high 10 and low 7, a close of 12 gives high 12 and low 10.
CandleDto C(DateTime t, const TavlinTimeframe& tf, double close, bool final = true, double high = 0, double low = 0) {
    return CandleDto(t, tf, 10, high == 0 ? std::max(10.0, close) : high, low == 0 ? std::min(10.0, close) : low, close,
                     5, final);
}
const TavlinTimeframe& M1 = TavlinTimeframe::OneMinute();
const TavlinTimeframe& H1 = TavlinTimeframe::OneHour();

TEST(CandleMergeTest, LaterEntriesWinOnEqualOpenTimes) {
    // The first list already holds 10:00 twice. The order decides within a list as well as between
    // lists: 3 wins over 1 and 2, and with an empty second list 2 wins over 1.
    const auto merged = CandleMerge::Merge({C(At(10, 0), H1, 1), C(At(10, 0), H1, 2)}, {C(At(10, 0), H1, 3)});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].Close(), 3);
    EXPECT_EQ(CandleMerge::Merge({C(At(10, 0), H1, 1), C(At(10, 0), H1, 2)}, {})[0].Close(), 2);
}

TEST(CandleMergeTest, FillMissedKeepsTheLiveCandle) {
    // The 12:00 candle is in both lists. The result takes open 8, high 20 and low 2 as fetched,
    // which are also the wider limits, but keeps the close 7 and volume 5 of the live one,
    // although the fetched one is marked final. The fetched 13:00 lies after the live candle and
    // is left out, hence three candles.
    const std::vector<CandleDto> existing{C(At(10, 0), H1, 1), C(At(12, 0), H1, 7, false, 12, 9)};
    const std::vector<CandleDto> fetched{C(At(11, 0), H1, 4), CandleDto(At(12, 0), H1, 8, 20, 2, 3, 99, true),
                                         C(At(13, 0), H1, 5)};
    const auto filled = CandleMerge::FillMissed(existing, fetched);
    ASSERT_EQ(filled.size(), 3u);
    EXPECT_EQ(filled[1].OpenTime(), At(11, 0));
    const CandleDto& open = filled[2];
    EXPECT_EQ(open.Open(), 8);
    EXPECT_EQ(open.High(), 20);
    EXPECT_EQ(open.Low(), 2);
    EXPECT_EQ(open.Close(), 7);
    EXPECT_EQ(open.Volume(), 5);
}

TEST(CandleMergeTest, ApplyLiveOfFinerCandles) {
    // Both hours are still open, so that a minute of either one may change it.
    const std::vector<CandleDto> set{C(At(11, 0), H1, 1, false), C(At(12, 0), H1, 2, false)};
    struct Case {
        const char* name;
        CandleDto live;
        std::size_t index;
        double close;
        std::size_t size;
    };
    // Whether a minute sets the hour's close depends on its place. In the latest hour the open
    // minute 12:37 sets it to 3, while the finished one leaves it at 2. In the earlier hour only
    // the closing minute 11:59 sets it, to 6; 11:58 leaves it at 1.
    const Case cases[] = {
        {"open minute updates the close", C(At(12, 37), M1, 3, false, 30, 1), 1, 3, 2},
        {"finished minute leaves the close", C(At(12, 37), M1, 3, true, 30, 1), 1, 2, 2},
        {"next hour appends", C(At(13, 0), M1, 4, false), 2, 4, 3},
        {"last minute closes the earlier hour", C(At(11, 59), M1, 6, true), 0, 6, 2},
        {"other minute of the earlier hour keeps its close", C(At(11, 58), M1, 6, true), 0, 1, 2},
    };
    for (const Case& c : cases) {
        auto list = set;
        CandleMerge::ApplyLive(list, H1, c.live);
        ASSERT_EQ(list.size(), c.size) << c.name;
        EXPECT_EQ(list[c.index].Close(), c.close) << c.name;
    }
    auto list = set;
    CandleMerge::ApplyLive(list, H1, C(At(13, 0), M1, 4, false));
    // An hour begun by a minute candle starts with volume 0 and does not take over the minute's 5.
    EXPECT_EQ(list[2].Volume(), 0);
}

TEST(CandleMergeTest, ApplyLiveOfTheSameTimeframe) {
    // The finished candle replaces the open one, so the close goes from 1 to 2. The open candle
    // that comes after it for the same hour is turned down with false, and the close stays 2.
    std::vector<CandleDto> list{C(At(11, 0), H1, 1, false)};
    EXPECT_TRUE(CandleMerge::ApplyLive(list, H1, C(At(11, 0), H1, 2, true)));
    EXPECT_FALSE(CandleMerge::ApplyLive(list, H1, C(At(11, 0), H1, 3, false)));
    EXPECT_EQ(list[0].Close(), 2);
}

// The index ApplyLiveAt gives is where the list starts to differ: every candle before it is as it was, so
// a reader of the list may read it again from there; none when the list stayed as it was.
TEST(CandleMergeTest, ApplyLiveAtNamesTheFirstChangedCandleTable) {
    // 9:00 and 10:00 are finished, 11:00 and 12:00 still open. The cases rest on this: a minute at
    // 10:30 changes nothing, while 11:59 changes the candle at index 2.
    const std::vector<CandleDto> set{C(At(9, 0), H1, 1), C(At(10, 0), H1, 3), C(At(11, 0), H1, 1, false),
                                     C(At(12, 0), H1, 2, false)};
    struct Case {
        const char* name;
        CandleDto live;
        std::optional<std::size_t> index;
    };
    // An appended candle is reported at index 4, the old size of the list. A candle older than the
    // first one is not inserted, so it gives no index.
    const Case cases[] = {
        {"a minute of the last hour", C(At(12, 37), M1, 3, false, 30, 1), 3},
        {"the next hour", C(At(13, 0), M1, 4, false), 4},
        {"the last minute of an earlier open hour", C(At(11, 59), M1, 6, true), 2},
        {"a minute of an earlier finished hour", C(At(10, 30), M1, 6, true), std::nullopt},
        {"an hour candle replacing one a few back", C(At(10, 0), H1, 8, true), 1},
        {"an open hour candle over a finished one", C(At(10, 0), H1, 8, false), std::nullopt},
        {"an hour candle inserted after the last", C(At(14, 0), H1, 5, true), 4},
        {"before the first candle", C(At(8, 0), H1, 5, true), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = set;
        const std::optional<std::size_t> index = CandleMerge::ApplyLiveAt(list, H1, c.live);
        // ApplyLive runs on a second copy to show that both calls change the list alike and that
        // its bool says just whether there is an index.
        auto again = set;
        EXPECT_EQ(CandleMerge::ApplyLive(again, H1, c.live), index.has_value());
        EXPECT_EQ(again, list);
        if (!c.index) {
            EXPECT_EQ(index, std::nullopt);
            EXPECT_EQ(list, set);
            continue;
        }
        ASSERT_EQ(index, c.index);
        for (std::size_t i = 0; i < *index; ++i) EXPECT_EQ(list[i], set[i]) << i;
        // The loop above shows that the index is not too late, this line that it is not too early:
        // the candle there must differ. For an appended candle the first condition holds, which
        // also keeps set from being read past its end.
        EXPECT_TRUE(*index >= set.size() || !(list[*index] == set[*index]));
    }
}

TEST(CandleMergeTest, MissingOpenTimesAndSameEnd) {
    const std::vector<CandleDto> list{C(At(10, 0), M1, 1), C(At(10, 3), M1, 1), C(At(10, 4), M1, 1)};
    // The last argument limits how many candles are looked at. 3 takes in the whole list and finds
    // the gap between 10:00 and 10:03; 1 leaves no pair that could have a gap between them.
    EXPECT_EQ(CandleMerge::MissingOpenTimes(list, M1, 3), (std::vector<DateTime>{At(10, 1), At(10, 2)}));
    EXPECT_TRUE(CandleMerge::MissingOpenTimes(list, M1, 1).empty());
    EXPECT_TRUE(CandleMerge::SameEnd(list, list));
    // The shorter list ends at 10:03 and the full one at 10:04, so their ends differ.
    EXPECT_FALSE(CandleMerge::SameEnd(list, {list[0], list[1]}));
}

// Two candles ten years apart, or one in year 9999, would list millions of missing minutes: the list
// holds as many as the grid has slots, the newest, and is made without walking the others.
TEST(CandleMergeTest, MissingOpenTimesAreCappedAsTheGridIs) {
    const TavlinTimeframe& month = TavlinTimeframe::OneMonth();
    const DateTime start = At(10, 0);
    struct Case {
        const char* name;
        const TavlinTimeframe* timeframe;
        std::vector<CandleDto> list;
        std::size_t expected;
        DateTime newest;  // the last missing time
    };
    const DateTime farAhead = start + TimeSpan::FromDays(3650);
    const DateTime year9999 = DateTime::Utc(9999, 12, 31, 23, 0);
    // Forty days are 57,600 minutes, more than the cap, so the older part of that gap is dropped
    // while the single missing minute after it stays. From March 2026 to December 9999 there are
    // over 95,000 months, so the cap is reached with calendar steps too. The four-minute gap has
    // just three times missing and is not cut.
    const Case cases[] = {
        {"ten years at one minute",
         &M1,
         {C(start, M1, 1), C(farAhead, M1, 1)},
         static_cast<std::size_t>(ChartSlots::MaxSlots),
         farAhead - TimeSpan::FromMinutes(1)},
        {"year 9999 at one minute",
         &M1,
         {C(start, M1, 1), C(year9999, M1, 1)},
         static_cast<std::size_t>(ChartSlots::MaxSlots),
         year9999 - TimeSpan::FromMinutes(1)},
        {"several gaps, newest kept",
         &M1,
         {C(start, M1, 1), C(start + TimeSpan::FromDays(40), M1, 1),
          C(start + TimeSpan::FromDays(40) + TimeSpan::FromMinutes(3), M1, 1)},
         static_cast<std::size_t>(ChartSlots::MaxSlots),
         start + TimeSpan::FromDays(40) + TimeSpan::FromMinutes(2)},
        {"a small gap stays whole",
         &M1,
         {C(start, M1, 1), C(start + TimeSpan::FromMinutes(4), M1, 1)},
         3,
         start + TimeSpan::FromMinutes(3)},
        {"months up to year 9999",
         &month,
         {C(DateTime::Utc(2026, 3, 1), month, 1), C(DateTime::Utc(9999, 12, 1), month, 1)},
         static_cast<std::size_t>(ChartSlots::MaxSlots),
         DateTime::Utc(9999, 11, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is passed as the range, so that nothing but the cap can shorten the
        // answer.
        const auto missing =
            CandleMerge::MissingOpenTimes(c.list, *c.timeframe, static_cast<std::int64_t>(c.list.size()));
        ASSERT_EQ(missing.size(), c.expected);
        EXPECT_EQ(missing.back(), c.newest);
        EXPECT_TRUE(std::is_sorted(missing.begin(), missing.end()));
        // Sorted and without equal neighbours together mean that the times strictly rise, so none
        // is listed twice.
        EXPECT_TRUE(std::adjacent_find(missing.begin(), missing.end()) == missing.end());
    }
    // The cap leaves the ordinary answer as it was: every step between each pair, oldest first.
    const std::vector<CandleDto> gaps{C(At(10, 0), M1, 1), C(At(10, 3), M1, 1), C(At(10, 5), M1, 1)};
    EXPECT_EQ(CandleMerge::MissingOpenTimes(gaps, M1, 3), (std::vector<DateTime>{At(10, 1), At(10, 2), At(10, 4)}));
}

TEST(ChartSlotsTest, GridOfAtMostFiftyThousandSlots) {
    std::vector<CandleDto> list;
    for (int i = 0; i < 60'000; ++i) list.push_back(C(At(0, 0) + TimeSpan::FromMinutes(i), M1, 1));
    const auto slots = ChartSlots::Build(list, M1, {});
    // The newest candles are kept: 60,000 less the 50,000 slots leaves 10,000 older ones off the
    // grid, and FirstCandle is the index of the first one on it.
    EXPECT_EQ(slots->FirstCandle, 10'000);
    EXPECT_EQ(slots->CandleIndex.size(), 50'000u);
}

TEST(ChartSlotsTest, AlignStopsAtTheFirstGapNotKnownMissing) {
    const std::vector<CandleDto> list{C(At(10, 0), M1, 1), C(At(10, 1), M1, 1), C(At(10, 3), M1, 1)};
    const std::vector<std::optional<double>> values{1.0, 2.0, 3.0};
    // Three candles give four slots, as 10:02 gets one without a candle. Align cannot tell yet
    // whether that candle is still to come, so it places nothing from there on, and the value 3.0
    // for 10:03 is held back.
    const auto slots = ChartSlots::Build(list, M1, {});
    EXPECT_EQ(slots->Times[2], At(10, 2));
    EXPECT_EQ(slots->Align(values), (std::vector<std::optional<double>>{1.0, 2.0, std::nullopt, std::nullopt}));
    // With 10:02 listed as known missing, given in ticks, the gap no longer stops Align: its slot
    // stays empty and 3.0 reaches the slot of 10:03.
    const auto confirmed = ChartSlots::Build(list, M1, {At(10, 2).Ticks()});
    EXPECT_EQ(confirmed->Align(values), (std::vector<std::optional<double>>{1.0, 2.0, std::nullopt, 3.0}));
}

// Values handed over (moved) align exactly as copied ones, on grids with and without gaps, with older
// candles off the grid and with fewer or more values than candles.
TEST(ChartSlotsTest, AlignOfMovedValuesEqualsAlignOfCopiedOnes) {
    std::vector<CandleDto> plain;
    for (int i = 0; i < 6; ++i) plain.push_back(C(At(10, i), M1, 1));
    std::vector<CandleDto> gap = plain;
    // Takes out 10:03, which leaves five candles on six slots.
    gap.erase(gap.begin() + 3);
    std::vector<CandleDto> crowded;
    // Three more than the grid holds, so the first three candles fall off and the index of a value
    // is no longer that of its slot.
    for (int i = 0; i < 50'003; ++i) crowded.push_back(C(At(0, 0) + TimeSpan::FromMinutes(i), M1, 1));
    const auto numbers = [](std::size_t n) {
        std::vector<std::optional<double>> values;
        // Indexes 1, 5, 9 and so on are empty, so that empty values among the numbers are compared
        // too; the numbers differ from each other, so a shifted one would show.
        for (std::size_t i = 0; i < n; ++i) values.emplace_back(i % 4 == 1 ? std::nullopt : std::optional(i * 1.5));
        return values;
    };
    struct Case {
        const char* Name;
        std::shared_ptr<const ChartSlots> Slots;
        std::size_t Values;
    };
    const Case cases[] = {
        {"one slot a candle", ChartSlots::Build(plain, M1, {}), 6},
        {"fewer values than candles", ChartSlots::Build(plain, M1, {}), 4},
        {"more values than candles", ChartSlots::Build(plain, M1, {}), 8},
        {"a gap", ChartSlots::Build(gap, M1, {}), 5},
        {"a gap known missing", ChartSlots::Build(gap, M1, {At(10, 3).Ticks()}), 5},
        {"older candles off the grid", ChartSlots::Build(crowded, M1, {}), 50'003},
        {"an empty grid", ChartSlots::Empty(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::optional<double>> values = numbers(c.Values);
        // A separate copy is needed because the two Align calls below may run in either order, and
        // the moved vector must not be the one the other call reads.
        std::vector<std::optional<double>> moved = values;
        EXPECT_EQ(c.Slots->Align(std::move(moved)), c.Slots->Align(values));
    }
}

TEST(ChartSlotsTest, MonthsStepByTheCalendar) {
    const TavlinTimeframe& month = TavlinTimeframe::OneMonth();
    // January has 31 days and February 28, so a step of fixed length would not fit both. The slot
    // between the two candles must fall on 1 February exactly.
    const auto slots =
        ChartSlots::Build({C(DateTime::Utc(2026, 1, 1), month, 1), C(DateTime::Utc(2026, 3, 1), month, 1)}, month, {});
    ASSERT_EQ(slots->Times.size(), 3u);
    EXPECT_EQ(slots->Times[1], DateTime::Utc(2026, 2, 1));
}

}  // namespace
}  // namespace tavlin::testing
