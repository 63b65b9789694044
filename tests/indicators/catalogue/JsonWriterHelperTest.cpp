/*
 * Checks that the element, text and byte forms that JsonWriterHelper produces agree with one
 * another. A sample node with whole-number doubles, members out of alphabetical order and a
 * non-ASCII dash feeds the tests, so a change in number form, member order or escaping shows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json/Json.h"
#include "indicators/catalogue/JsonWriterHelper.h"

namespace tavlin {
namespace {

using json::Json;

Json SampleNode() {
    Json node = Json::object();
    node["zeta"] = 2.0;
    node["alpha"] = Json::array({0.001, 10000.0});
    node["name"] = "dash – ok";
    return node;
}

TEST(JsonWriterHelperTest, ElementIsWhatAReaderOfTheTextSees) {
    Json node = SampleNode();
    const Json element = JsonWriterHelper::ToElement(node);
    node["zeta"] = 3;  // the element is detached from the node
    // The node held the double 2.0, which is written as 2 and so comes back as an integer.
    EXPECT_TRUE(element["zeta"].is_number_integer());
    EXPECT_EQ(element["zeta"], 2);
    EXPECT_TRUE(element["alpha"][1].is_number_integer());
    EXPECT_EQ(json::Write(element), R"({"zeta":2,"alpha":[0.001,10000],"name":"dash – ok"})");
}

TEST(JsonWriterHelperTest, DocumentsAreIndentedByTwoBlanksWithLineFeeds) {
    EXPECT_EQ(JsonWriterHelper::ToJsonString(SampleNode()),
              "{\n"
              "  \"zeta\": 2,\n"
              "  \"alpha\": [\n"
              "    0.001,\n"
              "    10000\n"
              "  ],\n"
              "  \"name\": \"dash – ok\"\n"
              "}");
}

TEST(JsonWriterHelperTest, BytesAreUtf8) {
    const std::vector<std::uint8_t> bytes = JsonWriterHelper::ToUtf8Bytes(Json("–"), json::JsonStyle::Compact);
    // The dash stays unescaped and takes three bytes between the two quotes of the JSON string.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'"', 0xE2, 0x80, 0x93, '"'}));
    const std::vector<std::uint8_t> indented = JsonWriterHelper::ToUtf8Bytes(SampleNode(), json::JsonStyle::Indented);
    const std::string text = JsonWriterHelper::ToJsonString(SampleNode());
    // The indented bytes must equal the indented text byte for byte.
    EXPECT_EQ(indented, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace
}  // namespace tavlin
