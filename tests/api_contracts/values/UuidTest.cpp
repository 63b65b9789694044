/*
 * Checks how a Uuid is parsed from text, written back, and generated at random. A table runs each
 * text through both the general and the exact parser, and all accepted forms must lead to the same
 * canonical text. Generated values are checked for their version and variant digits and for
 * repeats.
 */
#include "api_contracts/values/Uuid.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tavlin {
namespace {

TEST(UuidTest, ParsesTheTextFormsAndWritesLowerCase) {
    const std::string canonical = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case {
        const char* text;
        bool exact;  // the form the API accepts
        bool parses;
    };
    // The exact parser takes only the hyphenated form, in either case; the general one also allows
    // no hyphens, matching braces or parentheses, and surrounding whitespace. The refused texts
    // have mismatched brackets, a g that is not a hex digit, a hyphen one place late, a digit too
    // few, or nothing at all.
    const Case cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true, true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", true, true},
        {"0f8fad5bd9cb469fa16570867728950e", false, true},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", false, true},
        {"(0f8fad5b-d9cb-469f-a165-70867728950e)", false, true},
        {"  0f8fad5b-d9cb-469f-a165-70867728950e\n", false, true},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e)", false, false},
        {"0f8fad5b-d9cb-469f-a165-70867728950g", false, false},
        {"0f8fad5b-d9cb-469fa-165-70867728950e", false, false},
        {"0f8fad5b-d9cb-469f-a165-70867728950", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const auto general = Uuid::TryParse(c.text);
        ASSERT_EQ(general.has_value(), c.parses) << c.text;
        EXPECT_EQ(Uuid::TryParseExact(c.text).has_value(), c.exact) << c.text;
        if (general) {
            // Letter case, brackets and spaces leave no trace in the value, so one expected text
            // serves every accepted row.
            EXPECT_EQ(general->ToString(), canonical);
            EXPECT_EQ(general->ToHexString(), "0f8fad5bd9cb469fa16570867728950e");
        }
    }
    EXPECT_EQ(Uuid().ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Uuid().IsEmpty());
}

TEST(UuidTest, NewIdentitiesAreVersionFourAndDistinct) {
    std::unordered_set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid id = Uuid::NewRandom();
        const std::string text = id.ToString();
        // Eight digits, a hyphen, four digits and another hyphen come first, so index 14 is the
        // start of the third group, the version digit.
        EXPECT_EQ(text[14], '4') << text;
        // Index 19 starts the fourth group, whose top two bits are 10 in the standard variant,
        // leaving only 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        // insert reports false when the value is already in the set, which would reveal a repeat.
        EXPECT_TRUE(seen.insert(id).second);
    }
}

}  // namespace
}  // namespace tavlin
