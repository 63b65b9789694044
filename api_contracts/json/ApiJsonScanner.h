#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavlin {

// A strict reader of plain JSON text, for records read straight from the text instead of through a
// parsed document (a chart's candle list is read on every load). It accepts only what it reads exactly
// as the document parser does: text without escapes and of printable ASCII only, numbers that fit a
// double, nesting of at most MaxDepth levels. On anything else a call returns false, and the caller
// reads the text through the document parser, which decides between reading it and its own error.
class ApiJsonScanner {
public:
    static constexpr int MaxDepth = 32;

    explicit ApiJsonScanner(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    // The next character after blanks, not taken; '\0' at the end of the text.
    char Peek() {
        SkipBlanks();
        return at_ < end_ ? *at_ : '\0';
    }
    // Takes the character when it comes next after blanks.
    bool Take(char c) {
        if (Peek() != c) return false;
        ++at_;
        return true;
    }
    // A string, as the text between its quotes.
    bool String(std::string_view& text);
    // A number token of any form, as the nearest double.
    bool Number(double& value);
    // An integer token (no fraction, no exponent) within 64 bits.
    bool Integer(std::int64_t& value);
    // A double member's value in the server API's standard form: a number, or a string holding one or
    // naming a non-finite value (as ApiJsonReader::ReadDouble reads them).
    bool ApiDouble(double& value);
    // An integer member's value in the standard form: an integer token, or a string holding one.
    bool ApiInt64(std::int64_t& value);
    // null, true or false, spelled out in the word.
    bool Literal(std::string_view word);
    // Any one value, with at most `depth` levels of nesting below this one.
    bool Skip(int depth = MaxDepth);
    // True when only blanks remain.
    bool AtEnd() { return Peek() == '\0' && at_ == end_; }

private:
    void SkipBlanks() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    const char* at_;
    const char* end_;
};

}  // namespace tavlin
