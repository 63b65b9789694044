/*
 * Builds a record's text by appending to one string: the Add overloads turn their value into text
 * and hand it to AddText, which places the separators. The closing brace is never stored; Str adds
 * it to a copy, so members can still be added afterwards.
 */
#include "core/records/RecordTextBuilder.h"

#include <cmath>

#include "core/json/Json.h"

namespace tavlin {

std::string RecordNumberText(double value) {
    // Non-finite values are named here because JSON numbers have no form for them.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    return json::FormatNumber(value);
}

RecordTextBuilder::RecordTextBuilder(std::string_view typeName) : text_(std::string(typeName) + " {") {}

RecordTextBuilder& RecordTextBuilder::AddText(std::string_view name, std::string_view value) {
    // The first member follows the opening brace after a blank, later ones after a comma.
    text_ += empty_ ? " " : ", ";
    text_ += name;
    text_ += " = ";
    text_ += value;
    empty_ = false;
    return *this;
}

RecordTextBuilder& RecordTextBuilder::Add(std::string_view name, double value) {
    return AddText(name, RecordNumberText(value));
}

RecordTextBuilder& RecordTextBuilder::Add(std::string_view name, const std::optional<double>& value) {
    return AddText(name, value ? RecordNumberText(*value) : std::string());
}

RecordTextBuilder& RecordTextBuilder::Add(std::string_view name, bool value) {
    return AddText(name, value ? "True" : "False");
}

RecordTextBuilder& RecordTextBuilder::Add(std::string_view name, DateTime value) {
    return AddText(name, value.ToRoundTripString());
}

RecordTextBuilder& RecordTextBuilder::Add(std::string_view name, const std::optional<TimeSpan>& value) {
    return AddText(name, value ? value->ToString() : std::string());
}

}  // namespace tavlin
