/*
 * Declares the money-flow wave with its three parameters as public fields, which the index-based
 * parameter methods read and write. The compute methods see the field values at the time of the
 * call.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

// The money-flow wave. Smoothing travels in the label, parameters and JSON but does not enter the computation.
class MoneyFlowWave final : public IIndicator {
public:
    // These initial values repeat the defaults listed by ParameterInfos; change both together.
    int Period = 60;
    int Multiplier = 150;
    int Smoothing = 9;

    IndicatorType Type() const override { return IndicatorType::MoneyFlowWave; }
    std::string_view Description() const override;
    std::vector<IndicatorParameterInfo> ParameterInfos() const override;
    double ParameterValue(std::size_t index) const override;
    void SetParameterValue(std::size_t index, double value) override;
    std::span<const SeriesComponent> ComponentRecords() const override;
    // The copy constructor carries over all three fields, so the clone can be changed
    // independently.
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<MoneyFlowWave>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
