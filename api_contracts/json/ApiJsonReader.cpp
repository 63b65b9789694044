/*
 * Turns parsed JSON nodes into typed values, testing the kind of a node before taking anything
 * from it. ReadDocument parses the text and lends the root to a callback, the two ForEach
 * functions walk objects and arrays, and the Read functions take single values. Whatever does not
 * fit ends in Fail, which throws, so no Read function returns a substitute for a value it refuses.
 * The functions share no state; node and path are passed in.
 */
#include "api_contracts/json/ApiJsonReader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/errors/Errors.h"

namespace tavlin {

namespace {

// The JSON number grammar, which a numeric string must follow exactly (no blanks, no leading +).
bool IsJsonNumber(std::string_view text, bool integerOnly) {
    std::size_t pos = 0;
    const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (pos < text.size() && text[pos] == '-') ++pos;
    if (!digit(pos)) return false;
    // A leading 0 is the whole integer part: "0.5" goes on to the fraction, while "012" stops at
    // the 1 and fails the final length test.
    if (text[pos] == '0') {
        ++pos;
    } else {
        while (digit(pos)) ++pos;
    }
    if (integerOnly) return pos == text.size();
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!digit(pos)) return false;
        while (digit(pos)) ++pos;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        // A sign or an "e" without digits after it is no exponent, so "1e" and "1e+" are refused.
        if (!digit(pos)) return false;
        while (digit(pos)) ++pos;
    }
    return pos == text.size();
}

template <class Int>
std::optional<Int> IntegerFrom(const json::Json& node, ApiNumberForm form) {
    // Must come before the signed test, since is_number_integer is also true for unsigned nodes
    // and a value above the signed 64-bit maximum would change when read as signed. For a 32-bit
    // target 3000000000 gives nothing here.
    if (node.is_number_unsigned()) {
        const auto value = node.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(value);
        return std::nullopt;
    }
    if (node.is_number_integer()) {
        const auto value = node.get<std::int64_t>();
        if (value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max()) {
            return static_cast<Int>(value);
        }
        return std::nullopt;
    }
    if (node.is_string() && form == ApiNumberForm::Standard) {
        const auto& text = node.get_ref<const std::string&>();
        // from_chars alone would take "007"; the grammar test refuses it first.
        if (!IsJsonNumber(text, true)) return std::nullopt;
        Int value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return value;
    }
    // Floating tokens end here too, so 1.0 is not taken as an integer.
    return std::nullopt;
}

std::optional<double> NonFinite(std::string_view text) {
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

}  // namespace

void ApiJsonReader::ReadDocument(std::string_view text, FunctionRef<void(const json::Json&)> body) {
    // The document lives only until the body returns, so the body must copy what it wants to keep
    // and hold no reference to a node.
    const json::Json root = json::Parse(text);
    body(root);
}

bool ApiJsonReader::IsNull(const json::Json& node) { return node.is_null(); }

std::string ApiJsonReader::ReadString(const json::Json& node, const ApiJsonPath& path) {
    if (node.is_string()) return node.get<std::string>();
    if (node.is_null()) return {};
    Fail(path, "text");
}

std::optional<std::string> ApiJsonReader::ReadNullableString(const json::Json& node, const ApiJsonPath& path) {
    if (node.is_null()) return std::nullopt;
    if (node.is_string()) return node.get<std::string>();
    Fail(path, "text");
}

std::int32_t ApiJsonReader::ReadInt32(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
    if (const auto value = IntegerFrom<std::int32_t>(node, form)) return *value;
    Fail(path, "a 32-bit integer");
}

std::int64_t ApiJsonReader::ReadInt64(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
    if (const auto value = IntegerFrom<std::int64_t>(node, form)) return *value;
    Fail(path, "a 64-bit integer");
}

double ApiJsonReader::ReadDouble(const json::Json& node, const ApiJsonPath& path, ApiNumberForm form) {
    if (node.is_number()) return json::NumberAsDouble(node);
    if (node.is_string()) {
        const auto& text = node.get_ref<const std::string&>();
        // The three names are accepted under either number form, and before the grammar test,
        // which would refuse their letters.
        if (const auto special = NonFinite(text)) return *special;
        // The grammar test also keeps out spellings that from_chars accepts but JSON does not,
        // such as "inf", "nan" or ".5".
        if (form == ApiNumberForm::Standard && IsJsonNumber(text, false)) {
            double value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // A value too large for a double is refused rather than read as an infinity.
            if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(value)) return value;
        }
    }
    Fail(path, "a number");
}

bool ApiJsonReader::ReadBool(const json::Json& node, const ApiJsonPath& path) {
    if (node.is_boolean()) return node.get<bool>();
    Fail(path, "true or false");
}

DateTime ApiJsonReader::ReadDateTime(const json::Json& node, const ApiJsonPath& path) {
    if (node.is_string()) {
        if (const auto time = DateTime::TryParseIso8601(node.get_ref<const std::string&>())) {
            return time->SpecifyKind(DateTimeKind::Utc);
        }
    }
    Fail(path, "a date-time");
}

Uuid ApiJsonReader::ReadUuid(const json::Json& node, const ApiJsonPath& path) {
    if (node.is_string()) {
        // A string in another form falls through to the same failure as a node that is not a
        // string.
        if (const auto uuid = Uuid::TryParseExact(node.get_ref<const std::string&>())) return *uuid;
    }
    Fail(path, "a UUID");
}

void ApiJsonReader::ForEachMember(const json::Json& node, const ApiJsonPath& path, std::string_view what,
                                  FunctionRef<void(std::string_view, const json::Json&)> visitor) {
    // Null is refused here, unlike in ForEachElement; a caller that allows a null object has to
    // test IsNull first.
    if (!node.is_object()) Fail(path, what);
    for (const auto& [name, value] : node.items()) visitor(name, value);
}

void ApiJsonReader::ForEachElement(const json::Json& node, const ApiJsonPath& path,
                                   FunctionRef<void(std::size_t, std::size_t, const json::Json&)> visitor) {
    // A null and an empty array look alike to the caller, as the visitor runs for neither.
    if (node.is_null()) return;
    if (!node.is_array()) Fail(path, "an array");
    const std::size_t count = node.size();
    // The count goes along with each call, so a visitor can reserve room when the index is 0.
    for (std::size_t i = 0; i < count; ++i) visitor(count, i, node[i]);
}

void ApiJsonReader::Fail(const ApiJsonPath& path, std::string_view what) {
    // The path becomes text only here, giving for example "The JSON value at $.items[2].sort
    // cannot be read as a 32-bit integer."
    throw JsonFormatError("The JSON value at " + path.ToString() + " cannot be read as " + std::string(what) + ".");
}

}  // namespace tavlin
