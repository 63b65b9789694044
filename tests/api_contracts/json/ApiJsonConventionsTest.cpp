/*
 * Fixes the JSON rules shared by the records, using a few of them and bare values as samples. The
 * tests go type by type through integers, doubles, booleans, date-times, UUIDs and text, then on
 * to whole records, lists and raw JSON. Accepted input is read and compared, often after being
 * written again, while refused input goes through ReadError, whose message names the path of the
 * value, with $ for the root. Reading is more lenient than writing: several spellings may be read,
 * but one form is written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/json/ApiJsonValues.h"
#include "api_contracts/market/TickerDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/sync/SyncItemDto.h"
#include "api_contracts/sync/SyncPullResponse.h"
#include "core/errors/Errors.h"
#include "tests/api_contracts/ApiJsonTesting.h"

namespace tavlin {
namespace {

using testing::ReadError;
using testing::RoundTrip;

// Member names match in any letter case; members the record does not have are skipped with their content.
TEST(ApiJsonConventionsTest, MemberNamesMatchInAnyCaseAndUnknownMembersAreSkipped) {
    // The unknown member holds an object with an array and a further object inside, so skipping it
    // means passing over the whole nested value before "isActive" is reached.
    const TickerDto ticker = ApiJsonContext::Read<TickerDto>(
        R"({"TICKERID":7,"Symbol":"BTCUSDT","exchangename":"Binance","unknown":{"deep":[1,{"x":null}]},"isActive":true})");
    EXPECT_EQ(ticker.TickerId, 7);
    EXPECT_EQ(ticker.Symbol, "BTCUSDT");
    EXPECT_EQ(ticker.ExchangeName, "Binance");
    EXPECT_TRUE(ticker.IsActive);
    // Of two spellings of one member, the later one wins.
    EXPECT_EQ(ApiJsonContext::Read<TickerDto>(R"({"tickerId":1,"TickerId":2})").TickerId, 2);
}

TEST(ApiJsonConventionsTest, IntegersReadFromNumbersOrNumericStringsOnly) {
    struct Case {
        const char* json;
        std::int64_t sort;  // -1: the read fails
    };
    // The form of the number counts, not just its value: 12.0 and 1e3 are whole numbers and still
    // fail. A string must hold exactly such an integer, with no space, plus sign or hexadecimal
    // prefix. The two limits of 64 bits are read exactly, and 9223372036854775808, one above the
    // maximum, is refused rather than wrapped.
    const Case cases[] = {
        {R"({"sort":12})", 12},
        {R"({"sort":"12"})", 12},
        {R"({"sort":"-9223372036854775808"})", std::numeric_limits<std::int64_t>::min()},
        {R"({"sort":9223372036854775807})", std::numeric_limits<std::int64_t>::max()},
        {R"({"sort":9223372036854775808})", -1},
        {R"({"sort":12.5})", -1},
        {R"({"sort":12.0})", -1},
        {R"({"sort":1e3})", -1},
        {R"({"sort":"12.5"})", -1},
        {R"({"sort":" 12"})", -1},
        {R"({"sort":"+12"})", -1},
        {R"({"sort":"0x10"})", -1},
        {R"({"sort":""})", -1},
        {R"({"sort":null})", -1},
        {R"({"sort":true})", -1},
    };
    for (const auto& c : cases) {
        // Because -1 marks a failing row, this table cannot hold a row that successfully reads -1.
        if (c.sort == -1) {
            EXPECT_EQ(ReadError<SyncItemDto>(c.json), "The JSON value at $.sort cannot be read as a 64-bit integer.")
                << c.json;
        } else {
            EXPECT_EQ(ApiJsonContext::Read<SyncItemDto>(c.json).Sort, c.sort) << c.json;
        }
    }
    // A 32-bit member refuses what does not fit 32 bits.
    EXPECT_EQ(ApiJsonContext::Read<TickerDto>(R"({"tickerId":"-2147483648"})").TickerId,
              std::numeric_limits<std::int32_t>::min());
    // One above the 32-bit maximum fails here, though it would fit the 64-bit member used above.
    EXPECT_EQ(ReadError<TickerDto>(R"({"tickerId":2147483648})"),
              "The JSON value at $.tickerId cannot be read as a 32-bit integer.");
    EXPECT_EQ(ReadError<TickerDto>(R"({"tickerId":"12.5"})"),
              "The JSON value at $.tickerId cannot be read as a 32-bit integer.");
}

TEST(ApiJsonConventionsTest, DoublesReadFromNumbersNumericStringsAndTheThreeNonFiniteNames) {
    struct Case {
        const char* json;
        double value;
        bool reads;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The infinity names are matched in exact letter case. Text must follow the JSON number form,
    // so "1." and ".5" fail for lack of digits on one side of the point. 1e400 exceeds the range
    // of a double and is refused rather than read as infinity.
    const Case cases[] = {
        {"1.5", 1.5, true},
        {"-0.001", -0.001, true},
        {"42", 42, true},
        {R"("1.5")", 1.5, true},
        {R"("-2E-3")", -0.002, true},
        {R"("Infinity")", inf, true},
        {R"("-Infinity")", -inf, true},
        {R"("infinity")", 0, false},
        {R"("nan")", 0, false},
        {R"("+1")", 0, false},
        {R"("1.")", 0, false},
        {R"(".5")", 0, false},
        {R"("1e400")", 0, false},
        {R"(" 1")", 0, false},
        {"null", 0, false},
        {"[1]", 0, false},
    };
    for (const auto& c : cases) {
        const std::string json = c.json;
        if (c.reads) {
            EXPECT_EQ(ApiJsonContext::Read<double>(json), c.value) << json;
        } else {
            EXPECT_EQ(ReadError<double>(json), "The JSON value at $ cannot be read as a number.") << json;
        }
    }
    // Checked apart from the table because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(ApiJsonContext::Read<double>(R"("NaN")")));
}

TEST(ApiJsonConventionsTest, NumbersAreWrittenInTheShortestRoundTripFormAndNeverAsNonFinite) {
    // The exponent form has an upper-case E, a sign and at least two digits, as in 1E-07, while
    // 10000 is written plainly and without a fraction.
    EXPECT_EQ(ApiJsonContext::Write(std::vector<double>{0.1, 10000.0, 1e-7, 1e15, 123456.789, -0.0}),
              "[0.1,10000,1E-07,1E+15,123456.789,-0]");
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        // One non-finite element makes the whole write throw, even with a valid number before it.
        EXPECT_THROW((void)ApiJsonContext::Write(std::vector<double>{1, bad}), ArgumentError);
    }
}

// -0 is written without a fraction, so its reading must keep the sign that its text does.
TEST(ApiJsonConventionsTest, NegativeZeroKeepsItsSignThroughWriteAndRead) {
    // Both zeros compare equal, so an equality check would miss a lost sign; signbit tells them
    // apart.
    const auto read = ApiJsonContext::Read<std::vector<double>>(ApiJsonContext::Write(std::vector<double>{-0.0, 0.0}));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(std::signbit(read[0]));
    EXPECT_FALSE(std::signbit(read[1]));
    EXPECT_TRUE(std::signbit(ApiJsonContext::Read<double>("-0.0")));
    EXPECT_TRUE(std::signbit(ApiJsonContext::Read<double>(R"("-0")")));
    // An integer has no negative zero, so the same text reads as plain 0.
    EXPECT_EQ(ApiJsonContext::Read<std::int32_t>("-0"), 0);
}

TEST(ApiJsonConventionsTest, BooleansAreOnlyTrueOrFalse) {
    EXPECT_TRUE(ApiJsonContext::Read<bool>("true"));
    // Unlike numbers, booleans are not accepted inside a string.
    for (const char* json : {R"("true")", "1", "null"}) {
        EXPECT_EQ(ReadError<bool>(json), "The JSON value at $ cannot be read as true or false.") << json;
    }
}

TEST(ApiJsonConventionsTest, DateTimesReadIsoTextAndWriteUtcWithTheFractionOnlyWhenThereIsOne) {
    struct Case {
        const char* json;
        const char* written;
    };
    // Offsets are resolved to UTC: 15:45 at +02:00 and 09:45 at -04:00 both become 13:45. The
    // seconds may be left out on reading but are written. Trailing zeros of the fraction are
    // dropped, so .120 comes back as .12, and up to seven digits survive.
    const Case cases[] = {
        {R"("2024-05-01T13:45:00Z")", R"("2024-05-01T13:45:00Z")"},
        {R"("2024-05-01T13:45:00.5Z")", R"("2024-05-01T13:45:00.5Z")"},
        {R"("2024-05-01T13:45:00.1234567Z")", R"("2024-05-01T13:45:00.1234567Z")"},
        {R"("2024-05-01T13:45:00.120Z")", R"("2024-05-01T13:45:00.12Z")"},
        {R"("2024-05-01T15:45:00+02:00")", R"("2024-05-01T13:45:00Z")"},
        {R"("2024-05-01T09:45-04:00")", R"("2024-05-01T13:45:00Z")"},
        // Without a designator the wall clock is taken as UTC, whatever the machine's zone.
        {R"("2024-05-01T13:45:00")", R"("2024-05-01T13:45:00Z")"},
        {R"("2024-05-01")", R"("2024-05-01T00:00:00Z")"},
        {R"("0001-01-01T00:00:00Z")", R"("0001-01-01T00:00:00Z")"},
    };
    for (const auto& c : cases) {
        const DateTime time = ApiJsonContext::Read<DateTime>(c.json);
        EXPECT_EQ(time.Kind(), DateTimeKind::Utc) << c.json;
        EXPECT_EQ(ApiJsonContext::Write(time), c.written) << c.json;
    }
    // Refused are a month 13, a space in place of the T, and a plain number with or without
    // quotes. The first instant of year 1 at +01:00 fails too, since in UTC it would lie an hour
    // before the earliest date.
    for (const char* json : {R"("2024-13-01T00:00:00Z")", R"("2024-05-01 13:45:00Z")", R"("1714571100000")",
                             "1714571100000", R"("0001-01-01T00:00:00+01:00")", "null"}) {
        EXPECT_EQ(ReadError<DateTime>(json), "The JSON value at $ cannot be read as a date-time.") << json;
    }
    // A nullable date-time reads null, and an absent member keeps its default.
    EXPECT_FALSE(ApiJsonContext::Read<std::optional<DateTime>>("null").has_value());
    EXPECT_FALSE(ApiJsonContext::Read<TickerDto>(R"({"inceptionDate":null})").InceptionDate.has_value());
    // A local time goes out as the instant it names (Berlin is two hours ahead in May).
    EXPECT_EQ(ApiJsonContext::Write(DateTime(2024, 5, 1, 15, 45, 0, 0, DateTimeKind::Local)),
              R"("2024-05-01T13:45:00Z")");
}

TEST(ApiJsonConventionsTest, UuidsTravelInTheirHyphenatedFormReadInEitherCase) {
    const Uuid id = *Uuid::TryParse("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(ApiJsonContext::Write(id), R"("0f8fad5b-d9cb-469f-a165-70867728950e")");
    EXPECT_EQ(ApiJsonContext::Read<Uuid>(R"("0F8FAD5B-D9CB-469F-A165-70867728950E")"), id);
    // Neither the form without hyphens nor the one in braces is accepted, and the third text is
    // one digit short in its last group.
    for (const char* json : {R"("0f8fad5bd9cb469fa16570867728950e")", R"("{0f8fad5b-d9cb-469f-a165-70867728950e}")",
                             R"("0f8fad5b-d9cb-469f-a165-70867728950")", "null", "5"}) {
        EXPECT_EQ(ReadError<Uuid>(json), "The JSON value at $ cannot be read as a UUID.") << json;
    }
}

TEST(ApiJsonConventionsTest, TextIsEscapedSoThatAnyReaderGetsTheSameTextBack) {
    const std::string text = "quote \" backslash \\ tab \t line\n bell \x07 umlaut \xc3\xa4 euro \xe2\x82\xac";
    const std::string written = ApiJsonContext::Write(text);
    EXPECT_EQ(written, "\"quote \\\" backslash \\\\ tab \\t line\\n bell \\u0007 umlaut \xc3\xa4 euro \xe2\x82\xac\"");
    EXPECT_EQ(ApiJsonContext::Read<std::string>(written), text);
    // Bytes that are not UTF-8 cannot reach the server as they are; each goes out as U+FFFD.
    EXPECT_EQ(ApiJsonContext::Write(std::string("a\xff\xc3(b\xed\xa0\x80")),
              "\"a\xef\xbf\xbd\xef\xbf\xbd(b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"");
    EXPECT_EQ(ReadError<std::string>("5"), "The JSON value at $ cannot be read as text.");
    // Null is accepted for plain text and becomes the empty string, whereas numbers, booleans,
    // dates and UUIDs refuse it.
    EXPECT_EQ(ApiJsonContext::Read<std::string>("null"), "");
}

TEST(ApiJsonConventionsTest, EveryMemberIsWrittenAndNullsStayNull) {
    TickerDto ticker;
    EXPECT_EQ(ApiJsonContext::Write(ticker),
              R"({"tickerId":0,"symbol":"","exchangeName":"","marketType":"","baseAsset":null,"quoteAsset":null,)"
              R"("isActive":false,"inceptionDate":null})");
    // A never-null text member read from null holds "" and is written so.
    EXPECT_EQ(RoundTrip<TickerDto>(R"({"symbol":null,"baseAsset":null})"), ApiJsonContext::Write(ticker));
}

TEST(ApiJsonConventionsTest, ListsReadNullAsNullWhereTheRecordCanHoldItAndNestedFailuresNameTheirPath) {
    // An optional list keeps null apart from an empty list; the plain vector on the next line has
    // no such state and comes out empty.
    EXPECT_FALSE(ApiJsonContext::Read<SyncPullResponse>(R"({"items":null})").Items.has_value());
    EXPECT_TRUE(ApiJsonContext::Read<std::vector<std::string>>("null").empty());
    // The first item reads without trouble, so the index in the path is 1, counted from 0. The
    // path repeats the spelling of the input, "Deleted", not the name used in writing.
    EXPECT_EQ(ReadError<SyncPullResponse>(R"({"items":[{"kind":"watchlist"},{"Deleted":"yes"}]})"),
              "The JSON value at $.items[1].Deleted cannot be read as true or false.");
    EXPECT_EQ(ReadError<SyncPullResponse>(R"({"items":{"kind":"watchlist"}})"),
              "The JSON value at $.items cannot be read as an array.");
    EXPECT_EQ(ReadError<SyncPullResponse>(R"({"items":[null]})"),
              "The JSON value at $.items[0] cannot be read as SyncItemDto.");
    // A record has no empty form to fall back on, so null is refused at the root just as it is
    // inside the list.
    EXPECT_EQ(ReadError<SyncPullResponse>("null"), "The JSON value at $ cannot be read as SyncPullResponse.");
}

TEST(ApiJsonConventionsTest, JsonValuesAreKeptAndWrittenUnchanged) {
    // Member "b" stands before "a", so the comparison also shows that members keep their order and
    // are not sorted.
    const std::string text = R"({"b":[1,2.5,"x",null,true],"a":{}})";
    EXPECT_EQ(RoundTrip<json::Json>(text), text);
}

TEST(ApiJsonConventionsTest, TextThatIsNotJsonFailsAsAWhole) {
    // The samples include a trailing comma, extra text after a complete object, and single quotes.
    // Only the exception type is checked, since these fail as documents and not at a particular
    // member.
    for (const char* json : {"", "{", R"({"tickerId":1,})", R"({"tickerId":1} x)", "{'tickerId':1}", "NaN"}) {
        EXPECT_THROW((void)ApiJsonContext::Read<TickerDto>(json), JsonFormatError) << json;
    }
}

}  // namespace
}  // namespace tavlin
