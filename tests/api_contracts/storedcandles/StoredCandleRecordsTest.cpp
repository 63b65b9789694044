/*
 * Reads stored candle records from literal JSON through ApiJsonContext, checks their members, and
 * writes most of them back to compare the text. Texts that serve as both input and expected output
 * are spelled exactly as the writer spells them: no spaces, members in a fixed order, null lists
 * written out. The cases also fix what the reader tolerates, such as numeric strings and missing
 * members, and the path and wording of its errors. No state is shared between the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/storedcandles/StoredCandleLayoutDto.h"
#include "api_contracts/storedcandles/StoredCandlesPageDto.h"
#include "api_contracts/storedcandles/StoredHistoryChangesDto.h"
#include "core/market/TimeExtensions.h"
#include "tests/api_contracts/ApiJsonTesting.h"

namespace tavlin {
namespace {

using testing::ReadError;
using testing::RoundTrip;

TEST(StoredCandleRecordsTest, LayoutReadsItsTiersAndNullWhenTheyAreMissing) {
    const std::string text =
        R"({"tickerId":7,"latestChangeId":9007199254740993,"tiers":[{"timeframe":"1h","firstMs":1714521600000,)"
        R"("lastMs":1714525200000,"count":2},{"timeframe":"1d","firstMs":1714521600000,"lastMs":1714521600000,"count":1}]})";
    const StoredCandleLayoutDto layout = ApiJsonContext::Read<StoredCandleLayoutDto>(text);
    EXPECT_EQ(layout.TickerId(), 7);
    // The value is 2^53 + 1, so a detour through double would give 9007199254740992 and fail here.
    EXPECT_EQ(layout.LatestChangeId(), 9007199254740993);  // beyond a double's exact integers
    ASSERT_NE(layout.Tiers(), nullptr);
    ASSERT_EQ(layout.Tiers()->size(), 2u);
    EXPECT_EQ((*layout.Tiers())[0], StoredTierDto("1h", 1714521600000, 1714525200000, 2));
    EXPECT_EQ(ApiJsonContext::Write(layout), text);

    // A ticker id sent as the string "7" is accepted but written back as a bare number. A missing
    // list reads as a null pointer, not as an empty list, so callers must check before
    // dereferencing.
    const StoredCandleLayoutDto bare = ApiJsonContext::Read<StoredCandleLayoutDto>(R"({"tickerId":"7"})");
    EXPECT_EQ(bare.Tiers(), nullptr);
    EXPECT_EQ(bare.LatestChangeId(), 0);
    EXPECT_EQ(ApiJsonContext::Write(bare), R"({"tickerId":7,"latestChangeId":0,"tiers":null})");
}

TEST(StoredCandleRecordsTest, ListsCompareByIdentity) {
    const auto tiers = std::make_shared<const std::vector<StoredTierDto>>(1, StoredTierDto("1h", 1, 2, 2));
    // The copy has equal elements at another address, which separates comparing pointers from
    // comparing contents.
    const auto copy = std::make_shared<const std::vector<StoredTierDto>>(*tiers);
    EXPECT_EQ(StoredCandleLayoutDto(7, 1, tiers), StoredCandleLayoutDto(7, 1, tiers));
    EXPECT_NE(StoredCandleLayoutDto(7, 1, tiers), StoredCandleLayoutDto(7, 1, copy));
    const std::string text = R"({"tickerId":7,"latestChangeId":1,"tiers":[]})";
    // Each read allocates its own list, so two reads of one text are unequal even with no tiers.
    // Compare the elements or the written text when the contents matter.
    EXPECT_NE(ApiJsonContext::Read<StoredCandleLayoutDto>(text), ApiJsonContext::Read<StoredCandleLayoutDto>(text));
    // Equal records must hash alike, or unordered containers would lose them.
    EXPECT_EQ(std::hash<StoredCandleLayoutDto>{}(StoredCandleLayoutDto(7, 1, tiers)),
              std::hash<StoredCandleLayoutDto>{}(StoredCandleLayoutDto(7, 1, tiers)));
}

TEST(StoredCandleRecordsTest, PageRowsReadFromNumbersOrNumericStrings) {
    const std::int64_t may1 = TimeExtensions::ToUnixMs(DateTime::Utc(2024, 5, 1));
    const std::string numbers =
        R"({"tickerId":7,"rows":[[)" + std::to_string(may1) + R"(,60,1,2,0.5,1.5,10,99]],"nextFromMs":null})";
    // Besides quoting the numbers, this text leaves out nextFromMs, so the loop also shows that a
    // missing member and an explicit null both give no value.
    const std::string strings =
        R"({"tickerId":7,"rows":[[")" + std::to_string(may1) + R"(","60","1","2","0.5","1.5","10","99"]]})";
    for (const std::string& text : {numbers, strings}) {
        const StoredCandlesPageDto page = ApiJsonContext::Read<StoredCandlesPageDto>(text);
        ASSERT_NE(page.Rows(), nullptr);
        ASSERT_EQ(page.Rows()->size(), 1u);
        const std::vector<double>& row = page.Rows()->front();
        EXPECT_EQ(row, (std::vector<double>{static_cast<double>(may1), 60, 1, 2, 0.5, 1.5, 10, 99}));
        EXPECT_FALSE(page.NextFromMs().has_value());
        // Both spellings are written in one form: unquoted numbers, whole doubles such as 60
        // without a decimal part, and nextFromMs as null.
        EXPECT_EQ(ApiJsonContext::Write(page), numbers);
    }
    EXPECT_EQ(ApiJsonContext::Read<StoredCandlesPageDto>(R"({"nextFromMs":"1714525200000"})").NextFromMs(),
              1714525200000);
    // Positions in the path count from zero, so the third value of the first row is $.rows[0][2].
    EXPECT_EQ(ReadError<StoredCandlesPageDto>(R"({"rows":[[1,60,"x"]]})"),
              "The JSON value at $.rows[0][2] cannot be read as a number.");
    // A fraction is refused, not cut down to 1.
    EXPECT_EQ(ReadError<StoredCandlesPageDto>(R"({"nextFromMs":1.5})"),
              "The JSON value at $.nextFromMs cannot be read as a 64-bit integer.");
}

TEST(StoredCandleRecordsTest, ChangesReadInTheServersOrder) {
    const std::string text =
        R"({"tickerId":7,"latestChangeId":12,"changes":[{"id":12,"fromMs":5,"toMs":9},{"id":11,"fromMs":1,"toMs":2}]})";
    // The ids arrive as 12 then 11 and must stay that way; sorting them while reading would break
    // both the element checks and the written text.
    const StoredHistoryChangesDto changes = ApiJsonContext::Read<StoredHistoryChangesDto>(text);
    ASSERT_NE(changes.Changes(), nullptr);
    ASSERT_EQ(changes.Changes()->size(), 2u);
    EXPECT_EQ(changes.Changes()->at(0), StoredHistoryChangeDto(12, 5, 9));
    EXPECT_EQ(changes.Changes()->at(1), StoredHistoryChangeDto(11, 1, 2));
    EXPECT_EQ(ApiJsonContext::Write(changes), text);
    // Member names match regardless of case, and a null list stays null while the missing numbers
    // become 0.
    EXPECT_EQ(RoundTrip<StoredHistoryChangesDto>(R"({"CHANGES":null})"),
              R"({"tickerId":0,"latestChangeId":0,"changes":null})");
}

}  // namespace
}  // namespace tavlin
