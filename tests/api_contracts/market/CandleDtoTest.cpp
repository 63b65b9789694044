/*
 * Covers the JSON form and the value semantics of CandleDto. Candles are written to text, read
 * back and compared, and variant, incomplete and unsuitable documents show what the reader
 * accepts, fills in or refuses. Further tests fix the treatment of non-finite numbers, equality
 * and hashing, and lists. Reading and writing go through ApiJsonContext, and FourHourCandle
 * supplies the common sample.
 */
#include "api_contracts/market/CandleDto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "api_contracts/registry/ApiJsonContext.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The close time is left out, so it stays absent and is written as null. The numbers are exact in
// binary, which lets the tests compare them without a tolerance.
CandleDto FourHourCandle() {
    return CandleDto(DateTime::Utc(2024, 5, 1, 13, 45), TavlinTimeframe::FourHours(), 1, 2.5, 0.5, 2, 1234.5, true);
}

TEST(CandleDtoTest, WritesEveryMemberInOrderWithTheTimeframeObject) {
    EXPECT_EQ(ApiJsonContext::Write(FourHourCandle()),
              R"({"openTime":"2024-05-01T13:45:00Z","timeFrame":{"value":"4h","isCalendarBased":false,)"
              R"("displayName":"4 Hours"},"open":1,"high":2.5,"low":0.5,"close":2,"volume":1234.5,)"
              R"("isFinalized":true,"closeTime":null})");

    // The second candle takes the opposite branches: a calendar-based timeframe, an unfinished
    // candle and a close time that is present, whose 999 milliseconds must appear in the text.
    const CandleDto monthly(DateTime::Utc(2024, 5, 1), TavlinTimeframe::OneMonth(), 1, 1, 1, 1, 0, false,
                            DateTime::Utc(2024, 5, 31, 23, 59, 59, 999));
    EXPECT_EQ(ApiJsonContext::Write(monthly),
              R"({"openTime":"2024-05-01T00:00:00Z","timeFrame":{"value":"1M","isCalendarBased":true,)"
              R"("displayName":"1 Month"},"open":1,"high":1,"low":1,"close":1,"volume":0,)"
              R"("isFinalized":false,"closeTime":"2024-05-31T23:59:59.999Z"})");
}

TEST(CandleDtoTest, ReadsWhatItWritesAndTheVariantsTheApiAllows) {
    const CandleDto candle = FourHourCandle();
    EXPECT_EQ(ApiJsonContext::Read<CandleDto>(ApiJsonContext::Write(candle)), candle);

    // Other letter case, numbers as strings, an unknown member, the timeframe's derived members ignored.
    const CandleDto variant = ApiJsonContext::Read<CandleDto>(
        R"({"OPENTIME":"2024-05-01T15:45:00+02:00","TimeFrame":{"value":"4h","isCalendarBased":true,"displayName":"x"},)"
        R"("open":"1","High":2.5,"low":"5E-1","close":2,"volume":"1234.5","isfinalized":true,"extra":[{"a":1}]})");
    // Equality holds because 15:45 at +02:00 is the same instant as 13:45Z and 5E-1 is 0.5.
    EXPECT_EQ(variant, candle);
    ASSERT_TRUE(variant.TimeFrame().has_value());
    // Writing both candles shows that the timeframe's other members come from its code: had the
    // display name x or the wrong calendar flag been kept, the texts would differ.
    EXPECT_EQ(ApiJsonContext::Write(variant), ApiJsonContext::Write(candle));
}

TEST(CandleDtoTest, MissingMembersTakeZeroValuesAndANullTimeframe) {
    const CandleDto candle = ApiJsonContext::Read<CandleDto>(R"({"open":3})");
    EXPECT_EQ(candle.Open(), 3);
    // An absent time reads as a default DateTime, because this member is not optional. The
    // timeframe and close time are optional and stay without a value.
    EXPECT_EQ(candle.OpenTime(), DateTime());
    EXPECT_FALSE(candle.TimeFrame().has_value());
    EXPECT_FALSE(candle.CloseTime().has_value());
    EXPECT_FALSE(candle.IsFinalized());
    // A missing timeframe is written as an explicit null, not dropped, so the set of members in
    // the output stays the same.
    EXPECT_NE(ApiJsonContext::Write(candle).find(R"("timeFrame":null)"), std::string::npos);
}

TEST(CandleDtoTest, RefusesValuesThatDoNotFit) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Messages name the path with the member's wire spelling, and a wrong root is just $. The text
    // 1e999 is a well-formed number but exceeds a double's range, and it gets the same message as
    // a malformed one.
    const Case cases[] = {
        {R"({"open":null})", "The JSON value at $.open cannot be read as a number."},
        {R"({"open":"1,5"})", "The JSON value at $.open cannot be read as a number."},
        {R"({"volume":"1e999"})", "The JSON value at $.volume cannot be read as a number."},
        {R"({"isFinalized":"true"})", "The JSON value at $.isFinalized cannot be read as true or false."},
        {R"({"openTime":"01.05.2024"})", "The JSON value at $.openTime cannot be read as a date-time."},
        {R"({"timeFrame":"4h"})", "The JSON value at $.timeFrame cannot be read as TavlinTimeframe."},
        {R"([1,2])", "The JSON value at $ cannot be read as CandleDto."},
    };
    for (const auto& c : cases) {
        try {
            (void)ApiJsonContext::Read<CandleDto>(c.json);
            // Reached only when the read succeeds, so a value that is wrongly accepted fails the
            // test instead of slipping past the handler.
            ADD_FAILURE() << c.json;
        } catch (const JsonFormatError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.json;
        }
    }
}

TEST(CandleDtoTest, NonFiniteNumbersReadButCannotBeWritten) {
    const CandleDto candle = ApiJsonContext::Read<CandleDto>(R"({"volume":"NaN","high":"Infinity","low":"-Infinity"})");
    EXPECT_TRUE(std::isnan(candle.Volume()));
    EXPECT_EQ(candle.High(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(candle.Low(), -std::numeric_limits<double>::infinity());
    // JSON has no number token for these values, and the writer does not fall back to the quoted
    // names the reader accepts. A candle read from valid input can therefore fail to be written,
    // with ArgumentError and not the format error.
    EXPECT_THROW((void)ApiJsonContext::Write(candle), ArgumentError);
}

TEST(CandleDtoTest, EqualityCoversEveryMemberWithNaNEqualToNaN) {
    // Only the three varying members are parameters, so a difference between two results can come
    // from nothing else.
    const auto make = [](double volume, bool finalized, std::optional<TavlinTimeframe> timeframe) {
        return CandleDto(DateTime::Utc(2024, 1, 1), std::move(timeframe), 1, 2, 0.5, 1.5, volume, finalized);
    };
    EXPECT_EQ(make(NaN, true, TavlinTimeframe::OneHour()), make(NaN, true, TavlinTimeframe::OneHour()));
    // Equal candles must hash alike or unordered containers would lose them. NaN needs checking
    // because it counts as equal here, unlike under the built-in comparison.
    EXPECT_EQ(std::hash<CandleDto>{}(make(NaN, true, TavlinTimeframe::OneHour())),
              std::hash<CandleDto>{}(make(NaN, true, TavlinTimeframe::OneHour())));
    EXPECT_NE(make(1, true, TavlinTimeframe::OneHour()), make(1, false, TavlinTimeframe::OneHour()));
    // A timeframe built from a code equals the shared one; a missing timeframe equals only a missing one.
    EXPECT_EQ(make(1, true, TavlinTimeframe("1h")), make(1, true, TavlinTimeframe::OneHour()));
    // A timeframe with an empty code is still a value, so it differs from having no timeframe at
    // all.
    EXPECT_NE(make(1, true, std::nullopt), make(1, true, TavlinTimeframe("")));
    EXPECT_EQ(make(1, true, std::nullopt), make(1, true, std::nullopt));
    // Times compare by instant, whatever their kind.
    EXPECT_EQ(CandleDto(DateTime(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Unspecified), std::nullopt, 1, 1, 1, 1, 1, true),
              CandleDto(DateTime::Utc(2024, 1, 1), std::nullopt, 1, 1, 1, 1, 1, true));
}

TEST(CandleDtoTest, ListsOfCandlesTravelAsArrays) {
    // Comparing the vectors uses the candle's own equality and also checks the count, so a dropped
    // or repeated element would show.
    const std::vector<CandleDto> candles{FourHourCandle(), FourHourCandle()};
    const std::string text = ApiJsonContext::Write(candles);
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(ApiJsonContext::Read<std::vector<CandleDto>>(text), candles);
    // An empty array is a valid list with no candles, not an error.
    EXPECT_TRUE(ApiJsonContext::Read<std::vector<CandleDto>>("[]").empty());
}

}  // namespace
}  // namespace tavlin
