/*
 * Declares an indicator whose only state is Period; callers reach the overridden calculations
 * through the base class's public Compute and ComputeSeries.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

// Donchian channel of the bars before each bar.
class Donchian final : public IIndicator {
public:
    // The starting value matches the default that ParameterInfos reports, so a fresh object shows
    // its defaults.
    int Period = 20;

    IndicatorType Type() const override { return IndicatorType::Donchian; }
    std::string_view Description() const override;
    std::vector<IndicatorParameterInfo> ParameterInfos() const override;
    double ParameterValue(std::size_t index) const override;
    void SetParameterValue(std::size_t index, double value) override;
    std::span<const SeriesComponent> ComponentRecords() const override;
    // Returns an independent object with the same Period, owned by its own shared pointer.
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<Donchian>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
