#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

// Base of the indicators with one period and one output, "Value", whose series key is the label.
class SingleComponentIndicator : public IIndicator {
public:
    int Period;

    virtual int DefaultPeriod() const = 0;
    virtual std::string_view PeriodDescription() const = 0;

    std::vector<IndicatorParameterInfo> ParameterInfos() const final;
    double ParameterValue(std::size_t index) const final;
    void SetParameterValue(std::size_t index, double value) final;
    std::span<const SeriesComponent> ComponentRecords() const final;

protected:
    explicit SingleComponentIndicator(int defaultPeriod) : Period(defaultPeriod) {}

    IndicatorPointList ComputeCore(const CandleList& candles) const override = 0;
};

}  // namespace tavlin
