/*
 * Passes JSON nodes through the shared writer and returns the text, its bytes or a reparsed copy.
 */
#include "indicators/catalogue/JsonWriterHelper.h"

#include <nlohmann/json.hpp>

namespace tavlin {

std::vector<std::uint8_t> JsonWriterHelper::ToUtf8Bytes(const json::Json& node, json::JsonStyle style) {
    const std::string text = json::Write(node, style);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

json::Json JsonWriterHelper::ToElement(const json::Json& node) {
    // Going through text detaches the result from the node and normalises its numbers to their
    // written form.
    return json::Parse(json::Write(node, json::JsonStyle::Compact));
}

std::string JsonWriterHelper::ToJsonString(const json::Json& node) {
    return json::Write(node, json::JsonStyle::Indented);
}

}  // namespace tavlin
