#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"
#include "core/json/Json.h"
#include "core/json/JsonRead.h"

namespace tavlin::json {
namespace {

TEST(JsonReadTest, Int32TakesOnlyIntegerTokensThatFit) {
    struct Case {
        const char* text;
        bool fits;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"-2147483648", true, -2147483648},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"18446744073709551615", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"\"5\"", false, 0},
        {"null", false, 0},
    };
    for (const Case& c : cases) {
        const Json value = Parse(c.text);
        if (c.fits) {
            EXPECT_EQ(ReadInt32(value, "n"), c.value) << c.text;
        } else {
            EXPECT_THROW(ReadInt32(value, "n"), JsonFormatError) << c.text;
        }
    }
}

TEST(JsonReadTest, MembersStringsAndNumbers) {
    const Json object = Parse(R"({"Name":"x","none":null,"n":2,"f":2.5})");
    EXPECT_EQ(FindMember(object, "name"), nullptr);  // case-sensitive
    ASSERT_NE(FindMember(object, "Name"), nullptr);
    EXPECT_EQ(ReadStringOrNull(RequireMember(object, "Name"), "Name"), "x");
    EXPECT_EQ(ReadStringOrNull(RequireMember(object, "none"), "none"), std::nullopt);
    EXPECT_THROW(ReadStringOrNull(RequireMember(object, "n"), "n"), JsonFormatError);
    EXPECT_EQ(ReadDouble(RequireMember(object, "n"), "n"), 2.0);
    EXPECT_EQ(ReadDouble(RequireMember(object, "f"), "f"), 2.5);
    EXPECT_THROW(ReadDouble(RequireMember(object, "Name"), "Name"), JsonFormatError);
    EXPECT_THROW(RequireMember(object, "missing"), MissingKeyError);
    EXPECT_THROW(FindMember(Parse("[1]"), "n"), JsonFormatError);
}

}  // namespace
}  // namespace tavlin::json
