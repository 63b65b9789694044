/*
 * Declares an indicator whose whole state is Period; the base class derives its label, JSON and
 * references from the tables overridden here.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

// Average directional index with +DI and -DI.
class Adx final : public IIndicator {
public:
    // Equals the default in ParameterInfos; change both together.
    int Period = 14;

    IndicatorType Type() const override { return IndicatorType::Adx; }
    std::string_view Description() const override;
    std::vector<IndicatorParameterInfo> ParameterInfos() const override;
    double ParameterValue(std::size_t index) const override;
    void SetParameterValue(std::size_t index, double value) override;
    std::span<const SeriesComponent> ComponentRecords() const override;
    // The copy takes Period along but not the shared ownership: make_shared gives the clone its
    // own.
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<Adx>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
