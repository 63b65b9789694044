/*
 * Appends compact JSON to the caller's string, with needsComma_ as the only state kept between
 * calls. Values and names first pass through BeforeValue, which writes a comma when a sibling came
 * before. Opening a container or writing a name clears the flag, and closing a container sets it
 * again. Nesting is not tracked, so callers must pair each Begin with its End and follow each Name
 * with exactly one value.
 */
#include "api_contracts/json/ApiJsonWriter.h"

#include <cmath>
#include <cstdio>

namespace tavlin {

namespace {

// Length of the valid UTF-8 sequence at the start of the text, or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // Bounds for the second byte. Some leads narrow them to reject overlong forms and code points
    // above U+10FFFF: e0 80 80 fails because 0x80 is below 0xa0.
    unsigned char low = 0x80, high = 0xbf;
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text must be rejected before its later bytes are read.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    }
    return length;
}

}  // namespace

void ApiJsonWriter::BeforeValue() {
    if (needsComma_) out_.push_back(',');
    needsComma_ = true;
}

void ApiJsonWriter::BeginObject() {
    BeforeValue();
    out_.push_back('{');
    needsComma_ = false;
}

void ApiJsonWriter::EndObject() {
    out_.push_back('}');
    needsComma_ = true;
}

void ApiJsonWriter::BeginArray() {
    BeforeValue();
    out_.push_back('[');
    needsComma_ = false;
}

void ApiJsonWriter::EndArray() {
    out_.push_back(']');
    needsComma_ = true;
}

void ApiJsonWriter::Name(std::string_view name) {
    BeforeValue();
    out_.push_back('"');
    out_ += name;
    out_ += "\":";
    // The member's value follows the colon directly, so its BeforeValue must not add a comma.
    needsComma_ = false;
}

void ApiJsonWriter::Null() {
    BeforeValue();
    out_ += "null";
}

void ApiJsonWriter::String(std::string_view text) {
    BeforeValue();
    out_.push_back('"');
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0) {
            out_ += "\xef\xbf\xbd";
            // Dropping one byte, not the expected length, keeps valid text after a broken
            // sequence: e2 82 41 gives two U+FFFD, then "A".
            text.remove_prefix(1);
            continue;
        }
        if (length > 1) {
            out_ += text.substr(0, length);
            text.remove_prefix(length);
            continue;
        }
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out_ += escape;
                } else {
                    out_.push_back(c);
                }
        }
        text.remove_prefix(1);
    }
    out_.push_back('"');
}

void ApiJsonWriter::Int(std::int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
}

void ApiJsonWriter::Double(double value, ApiNumberForm form) {
    if (form == ApiNumberForm::Figures && !std::isfinite(value)) {
        String(std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity");
        return;
    }
    // Formatted before BeforeValue, so a refused number leaves neither a stray comma nor a changed
    // flag.
    const std::string text = json::FormatNumber(value);  // refuses non-finite values
    BeforeValue();
    out_ += text;
}

void ApiJsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

void ApiJsonWriter::Time(DateTime value) {
    BeforeValue();
    out_.push_back('"');
    out_ += FormatApiDateTime(value);
    out_.push_back('"');
}

void ApiJsonWriter::Id(const Uuid& value) {
    BeforeValue();
    out_.push_back('"');
    out_ += value.ToString();
    out_.push_back('"');
}

void ApiJsonWriter::Value(const json::Json& node) {
    // Serialized first for the same reason: if this throws, the output is still as it was.
    const std::string text = json::Write(node, json::JsonStyle::Compact);
    BeforeValue();
    out_ += text;
}

std::string FormatApiDateTime(DateTime value) {
    if (value.Kind() == DateTimeKind::Local) value = value.ToUniversalTime();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", value.Year(), value.Month(), value.Day(),
                  value.Hour(), value.Minute(), value.Second());
    std::string result = text;
    // The fraction is padded to seven digits, then trimmed: 1200000 ticks give ".1200000", then
    // ".12". Being non-zero, it has a digit that stops the trimming before the point.
    if (const int fraction = value.SubSecondTicks(); fraction != 0) {
        std::snprintf(text, sizeof text, ".%07d", fraction);
        std::string digits = text;
        while (digits.back() == '0') digits.pop_back();
        result += digits;
    }
    result += 'Z';
    return result;
}

}  // namespace tavlin
