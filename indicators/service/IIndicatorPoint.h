#pragma once

#include "indicators/service/IndicatorValues.h"

namespace tavlin {

// One output point of an indicator, one per candle. Values pairs each component's key suffix with its
// value, so that the indicator's label followed by the suffix is the key of the component's series.
class IIndicatorPoint {
public:
    virtual ~IIndicatorPoint() = default;
    virtual IndicatorValues Values() const = 0;

protected:
    IIndicatorPoint() = default;
    IIndicatorPoint(const IIndicatorPoint&) = default;
    IIndicatorPoint& operator=(const IIndicatorPoint&) = default;
};

}  // namespace tavlin
