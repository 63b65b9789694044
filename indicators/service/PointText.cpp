/*
 * Renders a point as record text by adding the timestamp first, then the members in the caller's
 * order, to one RecordTextBuilder.
 */
#include "indicators/service/PointText.h"

#include "core/records/RecordTextBuilder.h"

namespace tavlin::detail {

std::string FormatPoint(std::string_view record, DateTime timestamp,
                        std::initializer_list<std::pair<std::string_view, std::optional<double>>> members) {
    RecordTextBuilder text(record);
    text.Add("Timestamp", timestamp);
    for (const auto& [name, value] : members) text.Add(name, value);
    return text.Str();
}

}  // namespace tavlin::detail
