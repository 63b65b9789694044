#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"
#include "core/json/Json.h"

namespace tavlin::json {
namespace {

TEST(JsonTest, NumbersInShortestRoundTripForm) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {10000.0, "10000"},
        {0.001, "0.001"},
        {2.5, "2.5"},
        {-0.5, "-0.5"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {123456.789, "123456.789"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e300, "1E+300"},
        {0.0, "0"},
        {1000000.0, "1000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(c.value), c.text);
        EXPECT_EQ(std::stod(FormatNumber(c.value)), c.value);
    }
    EXPECT_THROW(FormatNumber(std::nan("")), ArgumentError);
    EXPECT_THROW(FormatNumber(std::numeric_limits<double>::infinity()), ArgumentError);
}

TEST(JsonTest, WritesMembersInOrderIndentedAndCompact) {
    Json node = Json::object();
    node["zeta"] = 1;
    node["alpha"] = 10000.0;
    node["list"] = Json::array({1, "two", nullptr});
    node["empty"] = Json::object();
    node["none"] = Json::array();
    node["text"] = "dash – quote \" slash \\ line\n";
    EXPECT_EQ(
        Write(node, JsonStyle::Compact),
        R"({"zeta":1,"alpha":10000,"list":[1,"two",null],"empty":{},"none":[],"text":"dash – quote \" slash \\ line\n"})");
    EXPECT_EQ(Write(node, JsonStyle::Indented),
              "{\n"
              "  \"zeta\": 1,\n"
              "  \"alpha\": 10000,\n"
              "  \"list\": [\n"
              "    1,\n"
              "    \"two\",\n"
              "    null\n"
              "  ],\n"
              "  \"empty\": {},\n"
              "  \"none\": [],\n"
              "  \"text\": \"dash – quote \\\" slash \\\\ line\\n\"\n"
              "}");
}

TEST(JsonTest, ParseKeepsOrderAndTellsIntegersFromFloats) {
    const Json node = Parse(R"({"b": 1, "a": 1.0, "c": 12345678901234, "d": -3, "B": true})");
    ASSERT_EQ(node.size(), 5u);
    EXPECT_EQ(node.begin().key(), "b");
    EXPECT_TRUE(node["b"].is_number_integer());
    EXPECT_TRUE(node["a"].is_number_float());
    EXPECT_TRUE(node["c"].is_number_integer());
    EXPECT_TRUE(node["d"].is_number_integer());
    EXPECT_TRUE(node["B"].is_boolean());  // names are case-sensitive
    EXPECT_EQ(Write(node), R"({"b":1,"a":1,"c":12345678901234,"d":-3,"B":true})");
}

TEST(JsonTest, ParseRefusesMalformedText) {
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nul", "{\"a\":1}x", "1e400", "NaN", "{'a':1}"}) {
        EXPECT_THROW(Parse(bad), JsonFormatError) << bad;
    }
    EXPECT_THROW(Parse(std::string(100, '[') + std::string(100, ']')), JsonFormatError);
    EXPECT_NO_THROW(Parse(std::string(30, '[') + std::string(30, ']')));
}

// The message of a refused text travels into logs and crash reports: it names the kind of failure and
// where, never a piece of the text (a strategy, a token) it stopped at.
TEST(JsonTest, ParseErrorsQuoteNothingOfTheText) {
    struct Case {
        const char* text;
        const char* secret;
    };
    const Case cases[] = {
        {R"({"name":"Midnight momentum","code":"if rsi < 30 then buy)", "Midnight"},
        {R"({"refresh":"eyJhbGciOiJIUzI1NiJ9.sekrit})", "eyJhbGci"},
        {R"({"amount":12.5e999999})", "999999"},
        {R"([1,2,tokenXYZ])", "tokenXYZ"},
        {R"({"a":"\uZZZZsecret"})", "ZZZZ"},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << c.text << ": parsed";
        } catch (const JsonFormatError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.find(c.secret), std::string::npos) << message;
            EXPECT_EQ(message.find("last read"), std::string::npos) << message;
            EXPECT_EQ(message.rfind("The text is not valid JSON: ", 0), 0u) << message;
        }
    }
}

// The parser underneath stops at a NUL: without the check, the text after it would vanish unread.
TEST(JsonTest, ParseRefusesARawNulWhereverItStands) {
    using namespace std::string_literals;
    for (const std::string& bad : {R"({"email":"a","password":"b"})"s + '\0' + R"({"email":"evil"})", "\0"s, "[1,2]\0"s,
                                   "{\"a\":\"x\0y\"}"s, " \0 1"s}) {
        EXPECT_THROW(Parse(bad), JsonFormatError) << bad.size();
    }
    EXPECT_EQ(Parse(R"("x\u0000y")").get<std::string>(), "x"s + '\0' + "y");  // escaped, it is text
}

// "-0" must come back as -0.0 to a reader of doubles, while it stays an integer token for integer readers.
TEST(JsonTest, NegativeZeroKeepsItsSignThroughWriteAndParse) {
    const std::string text = Write(Json::array({-0.0, 0.0, -0.5}));
    ASSERT_EQ(text, "[-0,0,-0.5]");
    const Json written = Parse(text);
    EXPECT_TRUE(std::signbit(NumberAsDouble(written[0])));
    EXPECT_FALSE(std::signbit(NumberAsDouble(written[1])));
    EXPECT_EQ(NumberAsDouble(written[2]), -0.5);
    EXPECT_TRUE(written[0].is_number_integer());
    EXPECT_TRUE(std::signbit(NumberAsDouble(Parse("-0.0e0"))));
}

}  // namespace
}  // namespace tavlin::json
