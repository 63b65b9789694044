#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "indicators/catalogue/IIndicator.h"

namespace tavlin {

// The Tide oscillator: waves, money flow, RSI, stochastic RSI, signals and divergences.
class TavlinTide final : public IIndicator {
public:
    int Channel = 9;
    int Average = 12;
    int MaLength = 3;
    // The stochastic RSI pair is computed (true) or left empty on every bar (false, for a chart that does
    // not show it: the other series are the same, at a fraction of the cost).
    bool Stochastic = true;

    IndicatorType Type() const override { return IndicatorType::TavlinTide; }
    std::string_view Description() const override;
    std::vector<IndicatorParameterInfo> ParameterInfos() const override;
    double ParameterValue(std::size_t index) const override;
    void SetParameterValue(std::size_t index, double value) override;
    std::span<const SeriesComponent> ComponentRecords() const override;
    std::shared_ptr<IIndicator> Clone() const override { return std::make_shared<TavlinTide>(*this); }

protected:
    IndicatorPointList ComputeCore(const CandleList& candles) const override;
    std::optional<std::vector<IndicatorSeries>> ComputeSeriesCore(const CandleList& candles) const override;
};

}  // namespace tavlin
