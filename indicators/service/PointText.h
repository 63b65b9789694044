#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/time/DateTime.h"

namespace tavlin::detail {

// The text form of a point record, built as every record text is: "MacdPoint { Timestamp =
// 2024-01-02T00:00:00.0000000Z, Macd = 1.5, Signal = , Histogram = }" (a missing value shows nothing).
std::string FormatPoint(std::string_view record, DateTime timestamp,
                        std::initializer_list<std::pair<std::string_view, std::optional<double>>> members);

}  // namespace tavlin::detail
