/*
 * Declares an indicator with two parameters of different kinds, an integer length and a floating
 * width, which the base class reads through the overridden tables and accessors.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

// Bollinger Bands around a simple moving average of the closes.
class BollingerBands final : public IIndicator {
public:
    // Both initial values are repeated as defaults in ParameterInfos and must stay equal to them.
    int Period = 20;
    double StdDev = 2.0;

    IndicatorType Type() const override { return IndicatorType::BollingerBands; }
    std::string_view Description() const override;
    std::vector<IndicatorParameterInfo> ParameterInfos() const override;
    double ParameterValue(std::size_t index) const override;
    void SetParameterValue(std::size_t index, double value) override;
    std::span<const SeriesComponent> ComponentRecords() const override;
    // Later changes to the clone's parameters do not touch this object.
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<BollingerBands>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
