/*
 * Turns numbers, times and member names into the text used for printing records.
 */
#include "api_contracts/records/RecordText.h"

#include <cmath>

#include "api_contracts/json/ApiJsonWriter.h"
#include "core/json/Json.h"

namespace tavlin::records {

std::string NumberText(double value) {
    // NaN and the infinities have no JSON number form, so they're named before FormatNumber is
    // reached.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    return json::FormatNumber(value);
}

std::string DateTimeText(DateTime value) { return FormatApiDateTime(value); }

// Raises only an ASCII first letter: openTime becomes OpenTime.
void AppendMemberName(std::string& out, std::string_view jsonName) {
    if (jsonName.empty()) return;
    const char first = jsonName.front();
    out.push_back(first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first);
    out.append(jsonName.substr(1));
}

}  // namespace tavlin::records
