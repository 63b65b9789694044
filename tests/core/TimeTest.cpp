#include <gtest/gtest.h>

#include <cmath>

#include "core/errors/Errors.h"
#include "core/time/DateTime.h"
#include "core/time/TimeSpan.h"

namespace tavlin {
namespace {

TEST(TimeSpanTest, ConstantTextForm) {
    struct Case {
        TimeSpan span;
        const char* text;
    };
    const Case cases[] = {
        {TimeSpan::FromMinutes(3), "00:03:00"},
        {TimeSpan::FromDays(30), "30.00:00:00"},
        {TimeSpan::FromSeconds(90), "00:01:30"},
        {TimeSpan::FromSeconds(-1.5), "-00:00:01.5000000"},
        {TimeSpan::FromTicks(1), "00:00:00.0000001"},
        {TimeSpan::Zero(), "00:00:00"},
        {TimeSpan::MaxValue(), "10675199.02:48:05.4775807"},
        {TimeSpan::MinValue(), "-10675199.02:48:05.4775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.span.ToString(), c.text);
}

TEST(TimeSpanTest, FactoriesRoundToTicksAndRefuseOverflow) {
    EXPECT_EQ(TimeSpan::FromSeconds(60.9).Ticks(), 609'000'000);
    EXPECT_EQ(TimeSpan::FromDays(1).Ticks(), TimeSpan::TicksPerDay);
    EXPECT_THROW(TimeSpan::FromDays(1e10), OverflowError);
    EXPECT_THROW(TimeSpan::FromSeconds(std::nan("")), OverflowError);
}

TEST(DateTimeTest, CalendarPartsRoundTripThroughTicks) {
    const DateTime t = DateTime::Utc(2024, 2, 29, 23, 59, 58, 123);
    EXPECT_EQ(t.Year(), 2024);
    EXPECT_EQ(t.Month(), 2);
    EXPECT_EQ(t.Day(), 29);
    EXPECT_EQ(t.Hour(), 23);
    EXPECT_EQ(t.Minute(), 59);
    EXPECT_EQ(t.Second(), 58);
    EXPECT_EQ(t.Millisecond(), 123);
    EXPECT_EQ(DateTime::Utc(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks(), DateTime::MaxTicks - 9'999);
    EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(DateTime::Utc(2024, 3, 17).DayOfWeek(), DayOfWeek::Sunday);
}

TEST(DateTimeTest, RefusesImpossibleDates) {
    EXPECT_THROW(DateTime(2023, 2, 29), ArgumentOutOfRangeError);
    EXPECT_THROW(DateTime(2024, 13, 1), ArgumentOutOfRangeError);
    EXPECT_THROW(DateTime(-1), ArgumentOutOfRangeError);
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), ArgumentOutOfRangeError);
    EXPECT_THROW(DateTime::MinValue().AddTicks(-1), ArgumentOutOfRangeError);
}

TEST(DateTimeTest, AddMonthsClampsTheDay) {
    struct Case {
        DateTime from;
        int months;
        DateTime expected;
    };
    const Case cases[] = {
        {DateTime::Utc(2024, 1, 31), 1, DateTime::Utc(2024, 2, 29)},
        {DateTime::Utc(2023, 1, 31), 1, DateTime::Utc(2023, 2, 28)},
        {DateTime::Utc(2024, 3, 31, 12), -1, DateTime::Utc(2024, 2, 29, 12)},
        {DateTime::Utc(2024, 12, 15), 1, DateTime::Utc(2025, 1, 15)},
        {DateTime::Utc(2024, 1, 15), -13, DateTime::Utc(2022, 12, 15)},
        {DateTime::Utc(2024, 5, 31), 0, DateTime::Utc(2024, 5, 31)},
    };
    for (const auto& c : cases) {
        const DateTime result = c.from.AddMonths(c.months);
        EXPECT_EQ(result, c.expected) << c.from.ToRoundTripString() << " + " << c.months;
        EXPECT_EQ(result.Kind(), DateTimeKind::Utc);
    }
    EXPECT_EQ(DateTime(2024, 1, 31, 0, 0, 0, 0, DateTimeKind::Local).AddMonths(1).Kind(), DateTimeKind::Local);
}

TEST(DateTimeTest, RoundTripText) {
    EXPECT_EQ(DateTime::Utc(2024, 1, 2, 3, 4, 5).ToRoundTripString(), "2024-01-02T03:04:05.0000000Z");
    EXPECT_EQ(DateTime(2024, 1, 2, 3, 4, 5).AddTicks(5).ToRoundTripString(), "2024-01-02T03:04:05.0000005");
    // The tests run with TZ=Europe/Berlin.
    EXPECT_EQ(DateTime(2024, 7, 1, 12, 0, 0, 0, DateTimeKind::Local).ToRoundTripString(),
              "2024-07-01T12:00:00.0000000+02:00");
}

TEST(DateTimeTest, ParsesIso8601) {
    struct Case {
        const char* text;
        DateTime expected;
        DateTimeKind kind;
    };
    const Case cases[] = {
        {"2024-05-01T13:45:00Z", DateTime::Utc(2024, 5, 1, 13, 45), DateTimeKind::Utc},
        {"2024-05-01T13:45:00.5Z", DateTime::Utc(2024, 5, 1, 13, 45, 0, 500), DateTimeKind::Utc},
        {"2024-05-01T13:45:00.0000001Z", DateTime::Utc(2024, 5, 1, 13, 45).AddTicks(1), DateTimeKind::Utc},
        {"2024-05-01T15:45:00+02:00", DateTime::Utc(2024, 5, 1, 13, 45), DateTimeKind::Utc},
        {"2024-05-01T10:45-03:00", DateTime::Utc(2024, 5, 1, 13, 45), DateTimeKind::Utc},
        {"2024-05-01", DateTime(2024, 5, 1), DateTimeKind::Unspecified},
        {"2024-05-01T13:45:00", DateTime(2024, 5, 1, 13, 45), DateTimeKind::Unspecified},
    };
    for (const auto& c : cases) {
        const auto parsed = DateTime::TryParseIso8601(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        EXPECT_EQ(parsed->Kind(), c.kind) << c.text;
    }
    for (const char* bad : {"", "2024", "2024-02-30", "2024-05-01T25:00:00Z", "2024-05-01T13:45:00.Z",
                            "2024-05-01T13:45:00Q", "2024-05-01T13:45:00Z ", "not a date"}) {
        EXPECT_FALSE(DateTime::TryParseIso8601(bad).has_value()) << bad;
    }
}

TEST(DateTimeTest, LocalConversionUsesTheMachineZone) {
    // TZ=Europe/Berlin: +01:00 in winter, +02:00 in summer.
    const DateTime winter = DateTime::Utc(2024, 1, 15, 12);
    EXPECT_EQ(winter.ToLocalTime().Hour(), 13);
    EXPECT_EQ(winter.ToLocalTime().Kind(), DateTimeKind::Local);
    EXPECT_EQ(winter.ToLocalTime().ToUniversalTime(), winter);
    const DateTime summer = DateTime::Utc(2024, 7, 15, 12);
    EXPECT_EQ(summer.ToLocalTime().Hour(), 14);
    EXPECT_EQ(summer.ToLocalTime().ToUniversalTime(), summer);
}

}  // namespace
}  // namespace tavlin
