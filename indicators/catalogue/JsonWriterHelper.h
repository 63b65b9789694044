#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/Json.h"

namespace tavlin {

// How the domain writes its hand-written JSON (indicator objects, series references, conditions,
// strategy documents): members in the order they were added, numbers in shortest round-trip form
// with integers as integers, UTF-8 text with only the escapes JSON requires.
struct JsonWriterHelper {
    // The node written in the style, as UTF-8 bytes.
    static std::vector<std::uint8_t> ToUtf8Bytes(const json::Json& node, json::JsonStyle style);

    // The node written compactly and read back: a detached element that can be embedded elsewhere and
    // holds exactly what a reader of the text sees (2.0 comes back as the integer 2).
    static json::Json ToElement(const json::Json& node);

    // The node indented by two blanks per level with line feeds: how strategy documents are written.
    static std::string ToJsonString(const json::Json& node);
};

}  // namespace tavlin
