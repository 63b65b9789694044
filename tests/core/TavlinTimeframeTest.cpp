#include <gtest/gtest.h>

#include <optional>
#include <unordered_set>
#include <vector>

#include "core/errors/Errors.h"
#include "core/market/TavlinTimeframe.h"
#include "tavlin_testing/ErrorMessage.h"

namespace tavlin {
namespace {

TEST(TavlinTimeframeTest, TableOfSharedInstances) {
    struct Row {
        const char* code;
        const char* displayName;
        std::int64_t seconds;
    };
    const Row rows[] = {
        {"1m", "1 Minute", 60},      {"5m", "5 Minutes", 300}, {"10m", "10 Minutes", 600}, {"15m", "15 Minutes", 900},
        {"30m", "30 Minutes", 1800}, {"1h", "1 Hour", 3600},   {"2h", "2 Hours", 7200},    {"4h", "4 Hours", 14400},
        {"6h", "6 Hours", 21600},    {"8h", "8 Hours", 28800}, {"12h", "12 Hours", 43200}, {"1d", "1 Day", 86400},
        {"2d", "2 Days", 172800},    {"3d", "3 Days", 259200}, {"1w", "1 Week", 604800},   {"2w", "2 Weeks", 1209600},
        {"1M", "1 Month", 0},
    };
    const auto all = TavlinTimeframe::All();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].Value(), rows[i].code);
        EXPECT_EQ(all[i].DisplayName(), rows[i].displayName);
        EXPECT_EQ(all[i].IsCalendarBased(), rows[i].seconds == 0);
        if (rows[i].seconds != 0) {
            EXPECT_EQ(all[i].ToTimeSpan(), TimeSpan::FromSeconds(static_cast<double>(rows[i].seconds)));
            EXPECT_EQ(TavlinTimeframe::FromTimeSpan(all[i].ToTimeSpan()), all[i]);
        }
    }
    EXPECT_EQ(TavlinTimeframe::OneMonth().Value(), "1M");
    EXPECT_EQ(TavlinTimeframe::FourHours().Value(), "4h");
}

TEST(TavlinTimeframeTest, TryParse) {
    struct Case {
        std::optional<std::string_view> code;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"1M", "1M"}, {"1m", "1m"}, {"1H", "1h"}, {" 5m\t", "5m"},    {"30M", "30m"}, {" 1M ", "1M"},
        {"1W", "1w"}, {"1mo", {}},  {"", {}},     {std::nullopt, {}}, {"7m", {}},     {"1 m", {}},
    };
    for (const auto& c : cases) {
        const auto parsed = TavlinTimeframe::TryParse(c.code);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.code.value_or("<missing>");
        if (parsed) {
            EXPECT_EQ(parsed->Value(), *c.expected);
        }
    }
}

TEST(TavlinTimeframeTest, ParseQuotesTheCodeAsPassed) {
    const auto message = [](std::optional<std::string_view> code) {
        return testing::MessageOf<ArgumentError>([&] { TavlinTimeframe::Parse(code); });
    };
    EXPECT_EQ(message("7m"), "Invalid timeframe: '7m'");
    EXPECT_EQ(message(" 7m "), "Invalid timeframe: ' 7m '");
    EXPECT_EQ(message(std::nullopt), "Invalid timeframe: ''");
    EXPECT_EQ(TavlinTimeframe::Parse("4H"), TavlinTimeframe::FourHours());
}

TEST(TavlinTimeframeTest, FromTimeSpan) {
    EXPECT_EQ(TavlinTimeframe::FromTimeSpan(TimeSpan::FromSeconds(60.9)), TavlinTimeframe::OneMinute());
    try {
        TavlinTimeframe::FromTimeSpan(TimeSpan::FromSeconds(90));
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Unsupported timeframe: 00:01:30");
    }
    try {
        TavlinTimeframe::FromTimeSpan(TimeSpan::FromDays(30));
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Unsupported timeframe: 30.00:00:00");
    }
}

TEST(TavlinTimeframeTest, SpansOfCalendarAndUnknownCodes) {
    try {
        TavlinTimeframe::OneMonth().ToTimeSpan();
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "1M (month) is calendar-based and cannot be represented as a fixed TimeSpan.");
    }
    try {
        TavlinTimeframe("7m").ToTimeSpan();
        FAIL();
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "No TimeSpan mapping for timeframe '7m'");
    }
    EXPECT_EQ(TavlinTimeframe::OneMonth().ApproximateSpan(), TimeSpan::FromDays(30));
    EXPECT_EQ(TavlinTimeframe::OneDay().ApproximateSpan(), TimeSpan::FromDays(1));
    EXPECT_THROW(TavlinTimeframe("7m").Floor(DateTime::Utc(2024, 1, 1)), InvalidOperationError);
}

TEST(TavlinTimeframeTest, FloorAnchors) {
    const DateTime t = DateTime::Utc(2024, 3, 17, 13, 45);
    struct Case {
        const TavlinTimeframe& timeframe;
        DateTime time;
        DateTime expected;
    };
    const Case cases[] = {
        {TavlinTimeframe::OneMonth(), t, DateTime::Utc(2024, 3, 1)},
        {TavlinTimeframe::OneWeek(), t, DateTime::Utc(2024, 3, 11)},  // a Monday
        {TavlinTimeframe::FourHours(), t, DateTime::Utc(2024, 3, 17, 12)},
        {TavlinTimeframe::OneDay(), t, DateTime::Utc(2024, 3, 17)},
        {TavlinTimeframe::FifteenMinutes(), t, DateTime::Utc(2024, 3, 17, 13, 45)},
        {TavlinTimeframe::TenMinutes(), t, DateTime::Utc(2024, 3, 17, 13, 40)},
        // Multi-day bars count from 0001-01-01, which puts their anchors at these days near 1970.
        {TavlinTimeframe::TwoDays(), DateTime::Utc(1970, 1, 2, 5), DateTime::Utc(1970, 1, 1)},
        {TavlinTimeframe::TwoDays(), DateTime::Utc(1970, 1, 3, 5), DateTime::Utc(1970, 1, 3)},
        {TavlinTimeframe::ThreeDays(), DateTime::Utc(1970, 1, 4, 23), DateTime::Utc(1970, 1, 2)},
        {TavlinTimeframe::ThreeDays(), DateTime::Utc(1970, 1, 5), DateTime::Utc(1970, 1, 5)},
        {TavlinTimeframe::TwoWeeks(), DateTime::Utc(1970, 1, 18, 23), DateTime::Utc(1970, 1, 5)},
        {TavlinTimeframe::TwoWeeks(), DateTime::Utc(1970, 1, 19), DateTime::Utc(1970, 1, 19)},
        {TavlinTimeframe::OneWeek(), DateTime::Utc(1970, 1, 4), DateTime::Utc(1969, 12, 29)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.timeframe.Floor(c.time), c.expected) << c.timeframe.Value() << " of " << c.time.ToRoundTripString()
                                                         << " gave " << c.timeframe.Floor(c.time).ToRoundTripString();
    }
    const DateTime local(2024, 3, 17, 13, 45, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(TavlinTimeframe::OneMonth().Floor(local).Kind(), DateTimeKind::Local);
    EXPECT_EQ(TavlinTimeframe::OneHour().Floor(local).Kind(), DateTimeKind::Local);
}

TEST(TavlinTimeframeTest, AddSteps) {
    EXPECT_EQ(TavlinTimeframe::OneMonth().AddSteps(DateTime::Utc(2024, 1, 31), 1), DateTime::Utc(2024, 2, 29));
    EXPECT_EQ(TavlinTimeframe::OneHour().AddSteps(DateTime::Utc(2024, 1, 1, 5), -2), DateTime::Utc(2024, 1, 1, 3));
    EXPECT_EQ(TavlinTimeframe::OneWeek().AddSteps(DateTime::Utc(2024, 1, 1), 2), DateTime::Utc(2024, 1, 15));
    const DateTime local(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(TavlinTimeframe::OneHour().AddSteps(local, 3).Kind(), DateTimeKind::Local);
}

TEST(TavlinTimeframeTest, EqualityByCodeAlone) {
    EXPECT_EQ(TavlinTimeframe("1h"), TavlinTimeframe::OneHour());
    EXPECT_NE(TavlinTimeframe("1m"), TavlinTimeframe("1M"));
    const std::unordered_set<TavlinTimeframe> set{TavlinTimeframe("1h"), TavlinTimeframe::OneHour(),
                                                  TavlinTimeframe("1M"), TavlinTimeframe("1m")};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(TavlinTimeframe("7m").DisplayName(), "7m");
    EXPECT_EQ(TavlinTimeframe("").DisplayName(), "");
    // Read from a table rather than a temporary: GCC 12 takes the inlined compare of a fresh short code
    // for a read of uninitialised memory (-Wmaybe-uninitialized).
    const std::vector<TavlinTimeframe> codes{TavlinTimeframe("1m"), TavlinTimeframe("1M")};
    EXPECT_FALSE(codes[0].IsCalendarBased());
    EXPECT_TRUE(codes[1].IsCalendarBased());
}

}  // namespace
}  // namespace tavlin
