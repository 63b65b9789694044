#include "indicators/service/PointText.h"

#include <charconv>
#include <cmath>

namespace tavlin::detail {

namespace {

void AppendNumber(std::string& text, double value) {
    if (std::isnan(value)) {
        text += "NaN";
    } else if (std::isinf(value)) {
        text += value > 0 ? "Infinity" : "-Infinity";
    } else {
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.append(buffer, end);
    }
}

}  // namespace

std::string FormatPoint(std::string_view record, DateTime timestamp,
                        std::initializer_list<std::pair<std::string_view, std::optional<double>>> members) {
    std::string text(record);
    text += " { Timestamp = ";
    text += timestamp.ToRoundTripString();
    for (const auto& [name, value] : members) {
        text += ", ";
        text += name;
        text += " = ";
        if (value) AppendNumber(text, *value);
    }
    text += " }";
    return text;
}

}  // namespace tavlin::detail
