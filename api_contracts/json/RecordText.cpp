/*
 * Holds the non-template helpers that RecordText uses for date-times and member names.
 */
#include "api_contracts/json/RecordText.h"

#include "api_contracts/json/ApiJsonWriter.h"

namespace tavlin::records {

std::string DateTimeText(DateTime value) { return FormatApiDateTime(value); }

std::string MemberName(std::string_view jsonName) {
    std::string name(jsonName);
    // Only a leading ASCII letter changes, whatever the locale: "exchange" becomes "Exchange".
    if (!name.empty() && name.front() >= 'a' && name.front() <= 'z')
        name.front() = static_cast<char>(name.front() - 'a' + 'A');
    return name;
}

}  // namespace tavlin::records
