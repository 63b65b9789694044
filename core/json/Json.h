#pragma once

#include <exception>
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
// nesting deeper than 64 levels. Its message quotes nothing of the text (ParseErrorText).
Json Parse(std::string_view text);

// What the parser's failure says about the text without quoting any of it: the parser's own message
// repeats the token it stopped at, which may be a piece of a token, a strategy or an account's data,
// and messages travel on into logs and crash reports. Gives the kind of failure and its byte offset.
std::string ParseErrorText(const std::exception& error);

// The value of a number node as a double. The parser keeps the token "-0" as a signed integer 0 (every
// other integer without a sign reads as unsigned), which is -0.0 to a reader of doubles, as written.
double NumberAsDouble(const Json& number);

}  // namespace tavlin::json
