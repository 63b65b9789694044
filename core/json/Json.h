#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace tavlin::json {

// A JSON node that keeps its members in the order they were added (or read): documents and records
// are written member by member in a fixed order. Integer and floating tokens stay apart on reading
// (is_number_integer / is_number_float), and member names are case-sensitive.
using Json = nlohmann::ordered_json;

enum class JsonStyle {
    Compact,   // no white space
    Indented,  // two blanks per level, line feeds, "name": value
};

// Numbers in shortest round-trip form: integers as integers, 10000.0 as 10000, 0.001 as 0.001,
// exponents only below 1e-4 or from 1e15 (1E+15, 1E-05). Raises ArgumentError for a non-finite number.
std::string Write(const Json& node, JsonStyle style = JsonStyle::Compact);

// The shortest text that reads back to the same double, laid out as Write lays numbers out.
std::string FormatNumber(double value);

// Raises JsonFormatError for malformed text (a raw NUL anywhere included), numbers out of range and
// nesting deeper than 64 levels.
Json Parse(std::string_view text);

// The value of a number node as a double. The parser keeps the token "-0" as a signed integer 0 (every
// other integer without a sign reads as unsigned), which is -0.0 to a reader of doubles, as written.
double NumberAsDouble(const Json& number);

}  // namespace tavlin::json
