#include "api_contracts/json/ApiJsonScanner.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "api_contracts/json/ApiJsonReader.h"

namespace tavlin {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Past the integer part of a JSON number that starts at p (a minus, then 0 or digits without a leading
// 0), or null where none starts there.
const char* PastIntegerPart(const char* p, const char* end) {
    if (p < end && *p == '-') ++p;
    if (p == end || !IsDigit(*p)) return nullptr;
    if (*p == '0') return p + 1;
    while (p < end && IsDigit(*p)) ++p;
    return p;
}

}  // namespace

bool ApiJsonScanner::String(std::string_view& text) {
    if (!Take('"')) return false;
    const char* const start = at_;
    // Escapes, control characters and anything beyond ASCII are left to the document parser, which
    // checks and decodes them.
    while (at_ < end_) {
        const auto c = static_cast<unsigned char>(*at_);
        if (c == '"') {
            text = std::string_view(start, static_cast<std::size_t>(at_ - start));
            ++at_;
            return true;
        }
        if (c == '\\' || c < 0x20 || c >= 0x80) return false;
        ++at_;
    }
    return false;
}

bool ApiJsonScanner::Number(double& value) {
    SkipBlanks();
    const char* const start = at_;
    const char* p = PastIntegerPart(at_, end_);
    if (p == nullptr) return false;
    if (p < end_ && *p == '.') {
        ++p;
        if (p == end_ || !IsDigit(*p)) return false;
        while (p < end_ && IsDigit(*p)) ++p;
    }
    if (p < end_ && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end_ && (*p == '+' || *p == '-')) ++p;
        if (p == end_ || !IsDigit(*p)) return false;
        while (p < end_ && IsDigit(*p)) ++p;
    }
    // Correctly rounded, as the document parser's conversion, for integer tokens too: the nearest double
    // of an integer is the same whichever integer type holds it first, and "-0" is -0.0 to both. A number
    // beyond the range of doubles (the parser refuses it) or too small for one is not taken.
    const auto [last, error] = std::from_chars(start, p, value);
    if (error != std::errc() || last != p) return false;
    at_ = p;
    return true;
}

bool ApiJsonScanner::Integer(std::int64_t& value) {
    SkipBlanks();
    const char* const start = at_;
    const char* p = PastIntegerPart(at_, end_);
    if (p == nullptr) return false;
    // A fraction or an exponent makes a floating token, which no integer member takes.
    if (p < end_ && (*p == '.' || *p == 'e' || *p == 'E')) return false;
    const auto [last, error] = std::from_chars(start, p, value);
    if (error != std::errc() || last != p) return false;
    at_ = p;
    return true;
}

bool ApiJsonScanner::ApiDouble(double& value) {
    if (Peek() != '"') return Number(value);
    std::string_view text;
    if (!String(text)) return false;
    const auto number = ApiJsonReader::DoubleFromText(text, ApiNumberForm::Standard);
    if (!number) return false;
    value = *number;
    return true;
}

bool ApiJsonScanner::ApiInt64(std::int64_t& value) {
    if (Peek() != '"') return Integer(value);
    std::string_view text;
    if (!String(text)) return false;
    const auto number = ApiJsonReader::Int64FromText(text);
    if (!number) return false;
    value = *number;
    return true;
}

bool ApiJsonScanner::Literal(std::string_view word) {
    SkipBlanks();
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
        return false;
    }
    at_ += word.size();
    return true;
}

bool ApiJsonScanner::Skip(int depth) {
    switch (Peek()) {
        case '"': {
            std::string_view text;
            return String(text);
        }
        case 'n': return Literal("null");
        case 't': return Literal("true");
        case 'f': return Literal("false");
        case '{':
            if (depth <= 0) return false;
            ++at_;
            if (Take('}')) return true;
            do {
                std::string_view name;
                if (!String(name) || !Take(':') || !Skip(depth - 1)) return false;
            } while (Take(','));
            return Take('}');
        case '[':
            if (depth <= 0) return false;
            ++at_;
            if (Take(']')) return true;
            do {
                if (!Skip(depth - 1)) return false;
            } while (Take(','));
            return Take(']');
        default: {
            double value = 0;
            return Number(value);
        }
    }
}

}  // namespace tavlin
