/*
 * Maps parameter index 0 to Period and back, and exposes the single output; another index throws
 * before Period is touched.
 */
#include "indicators/catalogue/SingleComponentIndicator.h"

#include <string>

#include "core/errors/Errors.h"
#include "indicators/catalogue/TruncateToInt32.h"

namespace tavlin {

std::vector<IndicatorParameterInfo> SingleComponentIndicator::ParameterInfos() const {
    return {{"Period", "Period", static_cast<double>(DefaultPeriod()), PeriodDescription()}};
}

double SingleComponentIndicator::ParameterValue(std::size_t index) const {
    if (index != 0) throw ArgumentOutOfRangeError("The indicator has no parameter " + std::to_string(index) + ".");
    return Period;
}

void SingleComponentIndicator::SetParameterValue(std::size_t index, double value) {
    if (index != 0) throw ArgumentOutOfRangeError("The indicator has no parameter " + std::to_string(index) + ".");
    // 20.9 is stored as 20 and NaN as 0; no minimum is applied here.
    Period = detail::TruncateToInt32(value);
}

std::span<const SeriesComponent> SingleComponentIndicator::ComponentRecords() const {
    // The span owns nothing: it points at the object Value() returns by reference.
    return std::span<const SeriesComponent>(&SeriesComponent::Value(), 1);
}

}  // namespace tavlin
