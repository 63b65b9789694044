/*
 * Holds the three periods of the stochastic RSI and exposes them by index through the IIndicator
 * interface, with %K and %D as outputs.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

// Stochastic of the RSI.
class StochRsi final : public IIndicator {
public:
    // These defaults repeat the ones ParameterInfos returns, so a change has to be made in both
    // places.
    int RsiPeriod = 14;
    int StochPeriod = 14;
    int SignalPeriod = 3;

    IndicatorType Type() const override { return IndicatorType::StochRsi; }
    std::string_view Description() const override;
    std::vector<IndicatorParameterInfo> ParameterInfos() const override;
    double ParameterValue(std::size_t index) const override;
    void SetParameterValue(std::size_t index, double value) override;
    std::span<const SeriesComponent> ComponentRecords() const override;
    // The copy takes the current periods, not the defaults, and later changes to either object
    // leave the other alone.
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<StochRsi>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
