/*
 * Turns JSON trees into text with a number layout of its own, and text into trees through the
 * nlohmann parser. Write starts WriteNode, which calls itself for elements and members and sends
 * floats to FormatNumber, so a non-finite float anywhere in the tree ends the write with an
 * ArgumentError. Parse looks for NUL characters and deep nesting before it parses, and reports a
 * failure at any of these stages as a JsonFormatError.
 */
#include "core/json/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"

namespace tavlin::json {

namespace {

// Counts brackets open at once: 64 nested arrays pass, a 65th throws. It applies to parsing;
// WriteNode has no such limit.
constexpr int MaxDepth = 64;

void WriteString(std::string& out, const std::string& text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

void NewLine(std::string& out, int depth) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// depth is the level of the node's own brackets: children are indented one level more, and the
// closing bracket returns to depth. An empty container stays "[]" or "{}" in both styles.
void WriteNode(std::string& out, const Json& node, JsonStyle style, int depth) {
    const bool indented = style == JsonStyle::Indented;
    switch (node.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += node.get<bool>() ? "true" : "false"; break;
        // Integers keep their 64-bit types here, since a double would lose digits beyond 2^53.
        case Json::value_t::number_integer: out += std::to_string(node.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(node.get<std::uint64_t>()); break;
        case Json::value_t::number_float: out += FormatNumber(node.get<double>()); break;
        case Json::value_t::string: WriteString(out, node.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : node) {
                if (!first) out.push_back(',');
                first = false;
                if (indented) NewLine(out, depth + 1);
                WriteNode(out, element, style, depth + 1);
            }
            if (indented && !node.empty()) NewLine(out, depth);
            out.push_back(']');
            break;
        }
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [name, value] : node.items()) {
                if (!first) out.push_back(',');
                first = false;
                if (indented) NewLine(out, depth + 1);
                WriteString(out, name);
                out += indented ? ": " : ":";
                WriteNode(out, value, style, depth + 1);
            }
            if (indented && !node.empty()) NewLine(out, depth);
            out.push_back('}');
            break;
        }
        case Json::value_t::binary:
        case Json::value_t::discarded: throw ArgumentError("The JSON node cannot be written.");
    }
}

}  // namespace

std::string FormatNumber(double value) {
    if (!std::isfinite(value)) {
        throw ArgumentError("Non-finite numbers (NaN, Infinity, -Infinity) cannot be written as JSON.");
    }
    // -0.0 compares equal to 0.0, so only the sign bit tells them apart.
    if (value == 0.0) return std::signbit(value) ? "-0" : "0";

    // Shortest round-trip digits, then our own layout of them.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (const char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);

    std::string out = negative ? "-" : "";
    // Plain notation covers exponents -4 to 14: 0.0001 stays "0.0001" and 1e14 is written out in
    // full, while 0.00001 becomes "1E-05" and 1e15 "1E+15".
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            // 0.00123 has digits 123 and exponent -3, so two zeros go between the point and the
            // digits.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
            out += digits;
            // 1500 has digits 15 and exponent 3: four integer places, two of them filled with
            // zeros.
            out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
            out += '.';
            out += digits.substr(static_cast<std::size_t>(exponent) + 1);
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    char exponentText[16];
    // The exponent has a sign and at least two digits, three where needed: "1.5E+300".
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    out += exponentText;
    return out;
}

std::string Write(const Json& node, JsonStyle style) {
    std::string out;
    WriteNode(out, node, style, 0);
    return out;
}

namespace {

// The nesting limit, checked in a pass over the text before the parse: a parse with a callback per
// event would take half as long again. Brackets inside strings do not count.
void CheckDepth(std::string_view text) {
    int depth = 0;
    bool inString = false;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at < end; ++at) {
        const char c = *at;
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so \" doesn't close the string.
                ++at;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (depth >= MaxDepth) {
                    throw JsonFormatError("The JSON nesting is deeper than " + std::to_string(MaxDepth) + " levels.");
                }
                ++depth;
                break;
            case ']':
            // Pairing isn't checked here; the parser rejects stray or mismatched brackets
            // afterwards.
            case '}': --depth; break;
            default: break;
        }
    }
}

}  // namespace

Json Parse(std::string_view text) {
    // The parser takes a NUL for the end of the text and would read only what comes before it.
    if (text.find('\0') != std::string_view::npos) {
        throw JsonFormatError("The text is not valid JSON: it holds a NUL character.");
    }
    CheckDepth(text);
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw JsonFormatError("The text is not valid JSON: " + ParseErrorText(error));
    }
}

// The specific types are tested before their common base, which would match them too. The
// library's own message is left out, as it can quote pieces of the input. Error 406 is its number
// overflow, as for 1e999.
std::string ParseErrorText(const std::exception& error) {
    if (const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&error)) {
        return "a syntax error at byte " + std::to_string(parse->byte) + ".";
    }
    if (const auto* range = dynamic_cast<const nlohmann::json::out_of_range*>(&error); range && range->id == 406) {
        return "a number is out of range.";
    }
    if (const auto* json = dynamic_cast<const nlohmann::json::exception*>(&error)) {
        return "it cannot be read (error " + std::to_string(json->id) + ").";
    }
    return "it cannot be read.";
}

// The parser stores "-0" as a signed integer 0 and "0" as an unsigned one, so in parsed text a
// signed zero means the minus was there. Returning -0.0 lets the "-0" from FormatNumber survive a
// round trip.
double NumberAsDouble(const Json& number) {
    if (number.type() == Json::value_t::number_integer && number.get<std::int64_t>() == 0) return -0.0;
    return number.get<double>();
}

}  // namespace tavlin::json
