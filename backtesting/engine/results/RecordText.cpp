/*
 * Turns a record's fields into one line of text by appending to a single string. The Add overloads
 * convert their value and pass it to AddText, which writes the separator, the name and the value,
 * then returns the same object so that calls can be chained.
 */
#include "backtesting/engine/results/RecordText.h"

#include <cmath>

#include "core/json/Json.h"

namespace tavlin {

namespace {

// NaN and the infinities are handled first, so FormatNumber receives finite values only.
std::string NumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "\u221E" : "-\u221E";
    return json::FormatNumber(value);
}

}  // namespace

RecordText::RecordText(std::string_view typeName) : text_(std::string(typeName) + " {") {}

RecordText& RecordText::AddText(std::string_view name, std::string_view value) {
    text_ += empty_ ? " " : ", ";
    text_ += name;
    text_ += " = ";
    text_ += value;
    empty_ = false;
    return *this;
}

RecordText& RecordText::Add(std::string_view name, double value) { return AddText(name, NumberText(value)); }

RecordText& RecordText::Add(std::string_view name, const std::optional<double>& value) {
    // An empty optional keeps its name, with nothing after the equals sign.
    return AddText(name, value ? NumberText(*value) : std::string());
}

RecordText& RecordText::Add(std::string_view name, bool value) { return AddText(name, value ? "True" : "False"); }

RecordText& RecordText::Add(std::string_view name, DateTime value) { return AddText(name, value.ToRoundTripString()); }

RecordText& RecordText::Add(std::string_view name, const std::optional<TimeSpan>& value) {
    return AddText(name, value ? value->ToString() : std::string());
}

}  // namespace tavlin
