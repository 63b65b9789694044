/*
 * Pins down how a research job record crosses the wire in both directions: a new record, filled
 * answers from the server, and values that must be refused. Absent and null optional members both
 * read as no value, but writing puts every member in a fixed order with explicit nulls. Required
 * values such as id, progress and creation time have defaults when missing, yet refuse null or
 * malformed input with an error that names the JSON path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/research/jobs/ResearchJobDto.h"
#include "core/errors/Errors.h"

namespace tavlin {
namespace {

// The creation time has no null form, so an unset one is written as the minimum date, year 1. The
// optional finishing time is null instead.
TEST(ResearchJobDtoTest, ANewJobWritesEveryMemberWithNullsInPlace) {
    EXPECT_EQ(ApiJsonContext::Write(ResearchJobDto{}),
              R"({"id":"00000000-0000-0000-0000-000000000000","kind":"","status":"","progress":0,"error":null,)"
              R"("createdAt":"0001-01-01T00:00:00Z","finishedAt":null,"symbol":null,"timeframe":null,)"
              R"("market":null,"exchange":null,"summary":null,"symbols":null})");
}

TEST(ResearchJobDtoTest, ReadsTheJobsOfTheServersAnswers) {
    // The input mixes three things the reader must absorb: an id in upper case, optional members
    // that are left out, and an "owner" member the record does not have.
    const auto running = ApiJsonContext::Read<ResearchJobDto>(
        R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","kind":"optimization","status":"running",)"
        R"("progress":0.25,"createdAt":"2024-05-01T13:45:00.5Z","symbol":"BTCUSDT","timeframe":"1h",)"
        R"("market":"Spot","exchange":"binance","summary":"StopLossPct 1–5 % · TotalReturn","owner":"x"})");
    // Ids are normalised to lower case, so the text written back differs from the input even
    // though the value is the same.
    EXPECT_EQ(running.Id.ToString(), "3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    EXPECT_EQ(running.Kind, "optimization");
    EXPECT_EQ(running.Status, "running");
    EXPECT_EQ(running.Progress, 0.25);
    EXPECT_EQ(running.Error, std::nullopt);
    // The fraction .5 is half a second, hence 500 milliseconds; writing gives .5 again without
    // trailing zeros.
    EXPECT_EQ(running.CreatedAt, DateTime::Utc(2024, 5, 1, 13, 45, 0, 500));
    EXPECT_EQ(running.FinishedAt, std::nullopt);
    EXPECT_EQ(running.Symbol, "BTCUSDT");
    EXPECT_EQ(running.Summary, "StopLossPct 1–5 % · TotalReturn");
    EXPECT_EQ(running.Symbols, std::nullopt);
    // The unknown "owner" is gone, and the left-out error, finishing time and symbols appear as
    // null. The dash, dot and percent sign of the summary come back as plain characters, not as
    // escapes.
    EXPECT_EQ(ApiJsonContext::Write(running),
              R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","kind":"optimization","status":"running",)"
              R"("progress":0.25,"error":null,"createdAt":"2024-05-01T13:45:00.5Z","finishedAt":null,)"
              R"("symbol":"BTCUSDT","timeframe":"1h","market":"Spot","exchange":"binance",)"
              R"("summary":"StopLossPct 1–5 % · TotalReturn","symbols":null})");

    // The members come in another order than the one used for writing, and the first job sends its
    // progress as the string "1".
    const auto history = ApiJsonContext::Read<std::vector<ResearchJobDto>>(
        R"([{"kind":"portfolio","status":"failed","error":"No candles.","finishedAt":"2024-05-02T08:00:00Z",)"
        R"("symbols":["BTCUSDT","ETHUSDT"],"symbol":null,"progress":"1"},)"
        R"({"kind":"compare","status":"cancelled","error":null,"finishedAt":null}])");
    // The element checks below index the vector, so a wrong size has to end the test here.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].Error, "No candles.");
    EXPECT_EQ(history[0].FinishedAt, DateTime::Utc(2024, 5, 2, 8));
    EXPECT_EQ(history[0].Symbols, (std::vector<std::string>{"BTCUSDT", "ETHUSDT"}));
    EXPECT_EQ(history[0].Symbol, std::nullopt);
    EXPECT_EQ(history[0].Progress, 1.0);
    // A missing id is not refused. It reads as the empty UUID, just as a missing creation time
    // further down reads as the minimum date.
    EXPECT_TRUE(history[0].Id.IsEmpty());
    EXPECT_EQ(history[1].Status, "cancelled");
    EXPECT_EQ(history[1].Error, std::nullopt);
    EXPECT_EQ(history[1].FinishedAt, std::nullopt);
    EXPECT_EQ(history[1].CreatedAt, DateTime::MinValue());
}

TEST(ResearchJobDtoTest, RefusesAJobWhoseValuesDoNotFit) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text holds one bad value, so the path in the message can point to one member. The null
    // cases show that null is not taken as "missing": {} would leave progress at 0, but an
    // explicit null is an error.
    const Case cases[] = {
        {R"({"id":"3f2504e0"})", "The JSON value at $.id cannot be read as a UUID."},
        {R"({"progress":null})", "The JSON value at $.progress cannot be read as a number."},
        {R"({"createdAt":null})", "The JSON value at $.createdAt cannot be read as a date-time."},
        {R"({"symbols":"BTCUSDT"})", "The JSON value at $.symbols cannot be read as an array."},
    };
    for (const auto& c : cases) {
        try {
            ApiJsonContext::Read<ResearchJobDto>(c.text);
            ADD_FAILURE() << c.text;
        } catch (const JsonFormatError& error) {
            // EXPECT_STREQ compares the characters; both sides are C strings, and EXPECT_EQ would
            // compare their addresses.
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
    }
}

}  // namespace
}  // namespace tavlin
