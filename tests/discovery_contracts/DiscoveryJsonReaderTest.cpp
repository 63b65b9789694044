// How the discovery bodies are read: names without regard to case, unknown members skipped, numbers in
// strings, and every value that does not fit failing the whole read.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/time/DateTime.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "discovery_contracts/records/DiscoveryHealthDto.h"
#include "discovery_contracts/records/DiscoveryResultDto.h"
#include "discovery_contracts/records/DiscoveryStatusDto.h"

namespace tavlin {
namespace {

const DiscoveryJsonContext& Context() { return DiscoveryJsonContext::Default(); }

// Uses `rank` as the probe. Cases about another member also carry rank 1, so getting 1 back shows
// that the other member did not spoil the read, and a throw shows that it did.
TEST(DiscoveryJsonReader, ResultMembersReadOrFailTheWholeRead) {
    struct Case {
        const char* name;
        const char* body;
        std::optional<int> rank;  // none: the read fails
    };
    // The spelling of a number matters, not just its value: 3.0 and 3e0 are refused for an int
    // although both equal three. Numbers may stand in a string, but enums may not. An enum number
    // without a name is accepted. Null is fine for text, which may be absent, but not for ints,
    // doubles, enums or the found-at time. The two limits tried are one step outside int32, whose
    // range is -2147483648 to 2147483647.
    const Case cases[] = {
        {"plain number", R"({"rank":3})", 3},
        {"name in another case", R"({"RANK":3})", 3},
        {"number in a string", R"({"rank":"3"})", 3},
        {"negative number in a string", R"({"rank":"-3"})", -3},
        {"unknown members skipped whole", R"({"extra":{"rank":9,"x":[1,{}]},"rank":3,"more":null})", 3},
        {"absent keeps the default", R"({})", 0},
        {"fraction", R"({"rank":3.5})", std::nullopt},
        {"exponent", R"({"rank":3e0})", std::nullopt},
        {"whole number with a point", R"({"rank":3.0})", std::nullopt},
        {"fraction in a string", R"({"rank":"3.5"})", std::nullopt},
        {"blank around the string's number", R"({"rank":" 3"})", std::nullopt},
        {"null", R"({"rank":null})", std::nullopt},
        {"above int32", R"({"rank":2147483648})", std::nullopt},
        {"below int32", R"({"rank":-2147483649})", std::nullopt},
        {"bool", R"({"rank":true})", std::nullopt},
        {"enum number 7 names no member but reads", R"({"rank":1,"verdict":7})", 1},
        {"enum as a member name", R"({"rank":1,"verdict":"Pass"})", std::nullopt},
        {"enum as a number in a string", R"({"rank":1,"verdict":"1"})", std::nullopt},
        {"enum with a fraction", R"({"rank":1,"verdict":1.0})", std::nullopt},
        {"enum null", R"({"rank":1,"verdict":null})", std::nullopt},
        {"double in a string", R"({"rank":1,"totalReturn":"0.25"})", 1},
        {"double as NaN text", R"({"rank":1,"totalReturn":"NaN"})", std::nullopt},
        {"double null", R"({"rank":1,"totalReturn":null})", std::nullopt},
        {"whole number as a word",
         R"({"rank":1,"tickerId":1,"symbol":"A","exchange":0,"market":0,"verdict":0,)"
         R"("totalTrades":"x"})",
         std::nullopt},
        {"text as a number", R"({"rank":1,"symbol":5})", std::nullopt},
        {"text null is no text", R"({"rank":1,"symbol":null})", 1},
        {"found-at null", R"({"rank":1,"foundAtUtc":null})", std::nullopt},
        {"found-at not a date", R"({"rank":1,"foundAtUtc":"yesterday"})", std::nullopt},
        {"not an object", R"([{"rank":1}])", std::nullopt},
        {"malformed", R"({"rank":1)", std::nullopt},
        {"NUL before the end", "{\"rank\":1}\0garbage", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A std::string made from a char pointer ends at the first NUL, which would turn this case
        // into a valid object. It is therefore built with a length: ten characters for the object
        // plus the NUL. The name compared here must stay equal to the one in the table, or the
        // case quietly becomes the plain object.
        const std::string body =
            std::string(c.name) == "NUL before the end" ? std::string("{\"rank\":1}\0x", 11) : c.body;
        if (c.rank) {
            EXPECT_EQ(Context().Read<DiscoveryResultDto>(body).Rank, *c.rank);
        } else {
            EXPECT_THROW(Context().Read<DiscoveryResultDto>(body), JsonFormatError);
        }
    }
}

// The same body is read twice, so the ids can differ only if each read makes its own. The other
// members left out take their defaults.
TEST(DiscoveryJsonReader, ResultWithoutIdGetsAFreshUuidAndTheDefaults) {
    const auto first = Context().Read<DiscoveryResultDto>(R"({"rank":1})");
    const auto second = Context().Read<DiscoveryResultDto>(R"({"rank":1})");
    ASSERT_TRUE(first.Id && second.Id);
    EXPECT_NE(*first.Id, *second.Id);
    for (const std::string& id : {*first.Id, *second.Id}) {
        // Eight, four, four, four and twelve digits with four hyphens make 36 characters, which
        // puts hyphens at 8, 13, 18 and 23. The size is asserted first because the checks below
        // index into the text.
        ASSERT_EQ(id.size(), 36u);
        for (const std::size_t hyphen : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[hyphen], '-');
        EXPECT_EQ(id[14], '4');                                          // version 4
        // The first digit of the fourth group has the top bits 10, which leaves only 8, 9, a and
        // b.
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);  // RFC 4122 variant
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    }
    EXPECT_EQ(first.Timeframe, "1h");
    EXPECT_EQ(first.Objective, "TavlinScore");
    EXPECT_EQ(first.FoundAtUtc, DateTime::MinValue());
    EXPECT_EQ(first.RobustnessVerdict, RobustnessVerdict::Insufficient);
}

// Shows where null may stand: as a whole body read into an optional, and in optional members.
// Flags are strict and take neither the text "true" nor the number 1.
TEST(DiscoveryJsonReader, HealthStatusAndListsFollowTheirNullRules) {
    EXPECT_TRUE(Context().Read<std::optional<DiscoveryHealthDto>>(R"({"OK":true})")->Ok);
    EXPECT_TRUE(Context().Read<std::optional<DiscoveryHealthDto>>(R"({"Ok":true,"uptime":5,"x":[1]})")->Ok);
    EXPECT_FALSE(Context().Read<std::optional<DiscoveryHealthDto>>("null"));
    EXPECT_THROW(Context().Read<std::optional<DiscoveryHealthDto>>(R"({"ok":"true"})"), JsonFormatError);
    EXPECT_THROW(Context().Read<std::optional<DiscoveryHealthDto>>(R"({"ok":1})"), JsonFormatError);
    EXPECT_THROW(Context().Read<std::optional<DiscoveryHealthDto>>(R"("ok")"), JsonFormatError);

    EXPECT_EQ(Context().Read<DiscoveryStatusDto>(R"({"state":2})").State, DiscoveryRunState::Completed);
    // No enumerator has the number 7, so the value is compared as an int; it must be kept as it is
    // and not turned into a known state.
    EXPECT_EQ(static_cast<int>(Context().Read<DiscoveryStatusDto>(R"({"state":7})").State), 7);
    EXPECT_THROW(Context().Read<DiscoveryStatusDto>(R"({"state":"Completed"})"), JsonFormatError);
    // Optional members that are missing have no value, whereas the run id, which is plain text,
    // comes out empty.
    const auto bare = Context().Read<DiscoveryStatusDto>(R"({})");
    EXPECT_EQ(bare.Message, std::nullopt);
    EXPECT_EQ(bare.StartedAtUtc, std::nullopt);
    EXPECT_EQ(bare.RunId, "");
    // An explicit null has the same effect on these members as leaving them out.
    const auto nulls = Context().Read<DiscoveryStatusDto>(R"({"message":null,"startedAtUtc":null})");
    EXPECT_EQ(nulls.Message, std::nullopt);
    EXPECT_EQ(nulls.StartedAtUtc, std::nullopt);
    const auto zoned = Context().Read<DiscoveryStatusDto>(R"({"startedAtUtc":"2026-01-02T03:04:05.5Z"})");
    ASSERT_TRUE(zoned.StartedAtUtc);
    EXPECT_EQ(zoned.StartedAtUtc->Kind(), DateTimeKind::Utc);
    // The fraction .5 means half a second, 500 milliseconds, and not 5.
    EXPECT_EQ(zoned.StartedAtUtc->Millisecond(), 500);

    // Null gives no list and [] gives an empty one, while a single object is not accepted as a
    // list of one.
    EXPECT_FALSE(Context().Read<std::optional<std::vector<DiscoveryResultDto>>>("null"));
    EXPECT_TRUE(Context().Read<std::optional<std::vector<DiscoveryResultDto>>>("[]")->empty());
    EXPECT_THROW(Context().Read<std::optional<std::vector<DiscoveryResultDto>>>(R"({"rank":1})"), JsonFormatError);
    // One bad element fails the whole list.
    EXPECT_THROW(Context().Read<std::vector<DiscoveryResultDto>>(R"([{"rank":1},{"rank":1.5}])"), JsonFormatError);
}

// Both spellings match the same member because case is ignored, so the later one in the text
// overwrites the earlier: 2 replaces 1.
TEST(DiscoveryJsonReader, TheLastOfTwoSpellingsWins) {
    EXPECT_EQ(Context().Read<DiscoveryResultDto>(R"({"rank":1,"Rank":2})").Rank, 2);
}

}  // namespace
}  // namespace tavlin
